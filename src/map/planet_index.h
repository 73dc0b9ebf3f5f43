// The planets of a map sorted into square cells, for finding the planet nearest to a point
// quickly on a million planets, and the box that holds the map's square and every planet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "map/map.h"

namespace quarnel {

// Made once per map (IndexPlanets), on any thread; read-only afterwards.
struct PlanetIndex {
  // The box of the square [0, size]² and of every planet with finite coordinates (planets
  // beyond the square included): what showing the whole map shows.
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  // The cells over the planets' own box: `columns` × `rows` cells of side `cell` from
  // (gridX0, gridY0), row by row. The planets of cell c are planets[start[c] .. start[c+1]),
  // as indices into Map::planets. Planets with a non-finite coordinate are in no cell.
  double gridX0 = 0, gridY0 = 0, cell = 1;
  int columns = 0, rows = 0;
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> planets;
};

// The index of a map: a few passes over its planets (some tens of milliseconds at a million
// planets). For a map without planets the box is the square and no cell holds anything.
PlanetIndex IndexPlanets(const Map& map);

// The planet (index into map.planets) nearest to (x, y) within `radius` map units (a planet
// exactly at that distance counts), by the index made of that same map; nullopt when none is
// that near, or (x, y) is not finite. Of planets equally near, the one last in its cell wins.
std::optional<std::size_t> NearestPlanet(const Map& map, const PlanetIndex& index, double x,
                                         double y, double radius);

}  // namespace quarnel
