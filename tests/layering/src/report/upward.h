// Reaches upward: mapgen is over report.
#pragma once

#include "mapgen/map.h"
