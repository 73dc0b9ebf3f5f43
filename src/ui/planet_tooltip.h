// The text shown when the pointer rests on a planet of the map view: its fields with labels,
// short whatever the report holds (a name of megabytes, a coordinate of 300 digits).
#pragma once

#include <QString>
#include <cstddef>

#include "map/map.h"

namespace quarnel {

// The most characters of a planet's tooltip; a longer text ends in "…".
inline constexpr int kTooltipLength = 200;

// The tooltip of planet `planet` of `map`, one field a line: number, X and Y, name (cut to
// kTooltipNameLength characters), kind, size and resources, and the owner ("родина" added for
// the race's home, `home`). Empty for a planet the map does not have.
QString PlanetTooltip(const Map& map, std::size_t planet, bool home);

// The most characters of the name in a tooltip; a longer name ends in "…".
inline constexpr int kTooltipNameLength = 60;

}  // namespace quarnel
