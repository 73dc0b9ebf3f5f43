// The map.
#pragma once

#include "report/lines.h"
#include "gtest/gtest.h"
