#include "mapgen/map.h"
#include "report/lines.h"
