#include "report/lines.h"

#include <string>

#include "text/text.h"
