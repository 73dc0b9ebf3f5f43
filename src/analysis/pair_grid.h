// The grid that counts pairs closer than 1 among positions within the exact range, in whole
// hundredths: two planets in one cell or in cells that touch (side or corner) are always
// closer than 1 (at most 67·√2 hundredths apart), so those pairs are counted from the
// cells' weights alone; only the cells two and three away need the distances, and cells
// four or more apart (at least 103 hundredths) hold no pair closer than 1. Planets at one
// written position become one point of that weight.
#pragma once

#include <cstdint>
#include <stop_token>

#include "map/map.h"

namespace quarnel {

// The pair counts among the planets whose written position is within the exact range
// (WrittenPointOf(...).exact): pairs closer than 1 and pairs at one position. Throws
// Cancelled when `stop` asks it to stop.
struct LatticePairs {
  std::int64_t closer = 0;
  std::int64_t samePosition = 0;
};
LatticePairs CountLatticePairs(const Map& map, const std::stop_token& stop);

}  // namespace quarnel
