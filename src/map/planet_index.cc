#include "map/planet_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quarnel {
namespace {

// At most this many cells along a side (about four million cells in all), and about two
// planets to a cell below that.
constexpr int kMaxCellsPerSide = 2048;

bool Finite(const Planet& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Where a lies along an axis, in cells from origin: in halves, so that points from -1e308 to
// 1e308 do not overflow; clamped to the cells before it becomes a whole number.
int CellAlong(double a, double origin, double cell, int count) {
  const double at = std::floor((a / 2 - origin / 2) / (cell / 2));
  return static_cast<int>(std::clamp(std::isnan(at) ? 0.0 : at, 0.0, count - 1.0));
}

std::size_t CellOf(const PlanetIndex& index, const Planet& p) {
  const int cx = CellAlong(p.x, index.gridX0, index.cell, index.columns);
  const int cy = CellAlong(p.y, index.gridY0, index.cell, index.rows);
  return static_cast<std::size_t>(cy) * index.columns + cx;
}

// Lays the cells over the box [x0, x1] × [y0, y1] and sorts the planets into them.
void FillCells(const Map& map, double x0, double y0, double x1, double y1, PlanetIndex& index) {
  const int side = std::clamp(static_cast<int>(std::sqrt(map.planets.size() / 2.0)), 1,
                              kMaxCellsPerSide);
  const double last = kMaxCellsPerSide - 1;
  index.gridX0 = x0;
  index.gridY0 = y0;
  // Half the box's sides, which do not overflow; the cell at most the largest double.
  const double halfW = x1 / 2 - x0 / 2, halfH = y1 / 2 - y0 / 2;
  index.cell = std::clamp(std::max(halfW, halfH) / side * 2, 1e-9,
                          std::numeric_limits<double>::max());
  index.columns = std::max(1, static_cast<int>(std::min(halfW / (index.cell / 2), last)) + 1);
  index.rows = std::max(1, static_cast<int>(std::min(halfH / (index.cell / 2), last)) + 1);
  const std::size_t cells = static_cast<std::size_t>(index.columns) * index.rows;
  index.start.assign(cells + 1, 0);
  for (const Planet& p : map.planets) {
    if (Finite(p)) ++index.start[CellOf(index, p) + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) index.start[c + 1] += index.start[c];
  index.planets.resize(index.start[cells]);
  std::vector<std::uint32_t> fill(index.start.begin(), index.start.end() - 1);
  for (std::size_t i = 0; i < map.planets.size(); ++i) {
    const Planet& p = map.planets[i];
    if (Finite(p)) index.planets[fill[CellOf(index, p)]++] = static_cast<std::uint32_t>(i);
  }
}

// The cells from the one holding lo to the one holding hi along an axis, clamped to the grid.
std::pair<int, int> CellRange(double lo, double hi, double origin, double cell, int count) {
  return {CellAlong(lo, origin, cell, count), CellAlong(hi, origin, cell, count)};
}

}  // namespace

PlanetIndex IndexPlanets(const Map& map) {
  PlanetIndex index;
  index.x1 = index.y1 = std::max(map.size, 0.0);
  index.x0 = index.y0 = std::min(map.size, 0.0);
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Planet& p : map.planets) {
    if (!Finite(p)) continue;
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  if (!std::isfinite(x0)) return index;
  index.x0 = std::min(index.x0, x0);
  index.x1 = std::max(index.x1, x1);
  index.y0 = std::min(index.y0, y0);
  index.y1 = std::max(index.y1, y1);
  FillCells(map, x0, y0, x1, y1, index);
  return index;
}

std::optional<std::size_t> NearestPlanet(const Map& map, const PlanetIndex& index, double x,
                                         double y, double radius) {
  if (index.planets.empty() || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  const auto [cx0, cx1] = CellRange(x - radius, x + radius, index.gridX0, index.cell,
                                    index.columns);
  const auto [cy0, cy1] = CellRange(y - radius, y + radius, index.gridY0, index.cell, index.rows);
  std::optional<std::size_t> best;
  double bestD2 = radius * radius;
  for (int cy = cy0; cy <= cy1; ++cy) {
    for (int cx = cx0; cx <= cx1; ++cx) {
      const std::size_t c = static_cast<std::size_t>(cy) * index.columns + cx;
      for (std::uint32_t k = index.start[c]; k < index.start[c + 1]; ++k) {
        const Planet& p = map.planets[index.planets[k]];
        const double dx = p.x - x, dy = p.y - y;
        const double d2 = dx * dx + dy * dy;
        if (d2 <= bestD2) {
          bestD2 = d2;
          best = index.planets[k];
        }
      }
    }
  }
  return best;
}

}  // namespace quarnel
