// The map-wide pair counts: pairs closer than 1 and pairs at one written position.
//
// Positions are taken as written, in whole hundredths (written.h). Those within the exact
// range go into a grid of cells kCell hundredths wide: two planets in one cell or in cells
// that touch (side or corner) are always closer than 1 (at most 67·√2 hundredths apart), so
// those pairs are counted from the cells' weights alone; only the cells two and three away
// need the distances, and cells four or more apart (at least 103 hundredths) hold no pair
// closer than 1. Planets at one written position become one point of that weight.
//
// A position beyond the exact range (only a crafted report has one) has a coordinate whose
// magnitude is above 2.3·10^16, where doubles are whole numbers at least 4 apart: such a
// planet is closer than 1 only to one with that very coordinate, which leaves a sweep along
// the other coordinate.
#include <algorithm>
#include <cmath>

#include "analysis/analysis.h"
#include "analysis/written.h"

namespace quarnel {
namespace {

constexpr std::int64_t kCell = 34;        // hundredths per cell side
constexpr std::int64_t kReach = 3;        // the farthest cells that can hold a pair
constexpr std::int64_t kUnit = 100;       // 1 in hundredths
constexpr float kUnit2 = 10000.0f;        // 1² in hundredths²
constexpr std::size_t kStopCheckEvery = 1 << 12;

std::int64_t PairsAmong(std::int64_t n) { return n * (n - 1) / 2; }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return q * b > a ? q - 1 : q;
}

// The total weight of the n points (xs, ys) closer than 1 to (x, y). Coordinates are the
// low 32 bits of the hundredths: the difference of two points a few cells apart wraps back
// to its exact value, and its square and a sum of two stay whole numbers that a float holds
// exactly. Kept out of line: inlined, the compiler no longer runs the loop several points
// at a time. (Built with sanitizers, the loop cannot run that way; clang would warn of it.)
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wpass-failed"
#endif
[[gnu::noinline]] std::uint64_t WeightCloserThanOne(const std::uint32_t* xs,
                                                    const std::uint32_t* ys,
                                                    const std::uint32_t* ws, std::size_t n,
                                                    std::uint32_t x, std::uint32_t y) {
  std::uint32_t near = 0;
#pragma omp simd reduction(+ : near)
  for (std::size_t k = 0; k < n; ++k) {
    const auto dx = static_cast<float>(static_cast<std::int32_t>(xs[k] - x));
    const auto dy = static_cast<float>(static_cast<std::int32_t>(ys[k] - y));
    near += dx * dx + dy * dy < kUnit2 ? ws[k] : 0u;
  }
  return near;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The distinct written positions within the exact range, in cell order (row, then column),
// with their weights and the occupied cells.
struct Grid {
  struct Cell {
    std::int64_t row, col;
    std::size_t begin, end;  // its points
    std::int64_t weight;     // its planets
  };
  std::vector<std::uint32_t> xs, ys, ws;
  std::vector<Cell> cells;
  std::int64_t samePosition = 0;
};

struct GridEntry {
  std::int64_t row, col, y, x;
  auto operator<=>(const GridEntry&) const = default;
};

void AddPoint(Grid& grid, const GridEntry& e, std::int64_t weight) {
  if (grid.cells.empty() || grid.cells.back().row != e.row || grid.cells.back().col != e.col) {
    grid.cells.push_back({e.row, e.col, grid.xs.size(), grid.xs.size(), 0});
  }
  grid.xs.push_back(static_cast<std::uint32_t>(e.x));
  grid.ys.push_back(static_cast<std::uint32_t>(e.y));
  grid.ws.push_back(static_cast<std::uint32_t>(weight));
  grid.cells.back().end = grid.xs.size();
  grid.cells.back().weight += weight;
  grid.samePosition += PairsAmong(weight);
}

Grid MakeGrid(std::vector<GridEntry> entries) {
  std::sort(entries.begin(), entries.end());
  Grid grid;
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j] == entries[i]) ++j;
    AddPoint(grid, entries[i], static_cast<std::int64_t>(j - i));
    i = j;
  }
  return grid;
}

// The pairs closer than 1 in the grid, cell by cell: each cell with the cells after it in
// its row and the cells of the next kReach rows.
class GridSweep {
 public:
  explicit GridSweep(const Grid& grid) : g_(grid) {}

  std::int64_t Count(const std::stop_token& stop) {
    for (std::size_t rowBegin = 0; rowBegin < g_.cells.size();) {
      const std::size_t rowEnd = RowEnd(rowBegin);
      FindRowsBelow(rowEnd, g_.cells[rowBegin].row);
      for (std::size_t c = rowBegin; c < rowEnd; ++c) {
        if (c % kStopCheckEvery == 0) ThrowIfStopped(stop);
        SweepCell(c, rowEnd);
      }
      rowBegin = rowEnd;
    }
    return pairs_;
  }

 private:
  struct Span {
    std::size_t cursor = 0, end = 0;  // cells of the row; cursor moves along with the column
    bool present = false;
  };
  struct Range {
    std::size_t from, to;  // points
  };

  std::size_t RowEnd(std::size_t begin) const {
    std::size_t end = begin;
    while (end < g_.cells.size() && g_.cells[end].row == g_.cells[begin].row) ++end;
    return end;
  }

  void FindRowsBelow(std::size_t next, std::int64_t row) {
    for (std::int64_t dy = 1; dy <= kReach; ++dy) {
      below_[dy] = {};
      if (next >= g_.cells.size() || g_.cells[next].row != row + dy) continue;
      const std::size_t end = RowEnd(next);
      below_[dy] = {next, end, true};
      next = end;
    }
  }

  void SweepCell(std::size_t c, std::size_t rowEnd) {
    const Grid::Cell& cell = g_.cells[c];
    pairs_ += PairsAmong(cell.weight);
    ranges_.clear();
    for (std::size_t n = c + 1; n < rowEnd && g_.cells[n].col <= cell.col + kReach; ++n) {
      Take(cell, g_.cells[n], g_.cells[n].col == cell.col + 1);
    }
    for (std::int64_t dy = 1; dy <= kReach; ++dy) {
      Span& b = below_[dy];
      if (!b.present) continue;
      while (b.cursor < b.end && g_.cells[b.cursor].col < cell.col - kReach) ++b.cursor;
      for (std::size_t n = b.cursor; n < b.end && g_.cells[n].col <= cell.col + kReach; ++n) {
        Take(cell, g_.cells[n], dy == 1 && g_.cells[n].col >= cell.col - 1 &&
                                    g_.cells[n].col <= cell.col + 1);
      }
    }
    if (!ranges_.empty()) Measure(cell);
  }

  // A cell that touches is counted whole; another one is measured.
  void Take(const Grid::Cell& cell, const Grid::Cell& other, bool touches) {
    if (touches) {
      pairs_ += cell.weight * other.weight;
    } else if (!ranges_.empty() && ranges_.back().to == other.begin) {
      ranges_.back().to = other.end;  // the next cell's points follow on
    } else {
      ranges_.push_back({other.begin, other.end});
    }
  }

  void Measure(const Grid::Cell& cell) {
    for (std::size_t i = cell.begin; i < cell.end; ++i) {
      std::uint64_t near = 0;
      for (const Range& r : ranges_) {
        near += WeightCloserThanOne(g_.xs.data() + r.from, g_.ys.data() + r.from,
                                    g_.ws.data() + r.from, r.to - r.from, g_.xs[i], g_.ys[i]);
      }
      pairs_ += static_cast<std::int64_t>(near) * g_.ws[i];
    }
  }

  const Grid& g_;
  Span below_[kReach + 1];
  std::vector<Range> ranges_;
  std::int64_t pairs_ = 0;
};

// A planet beyond the exact range: its far coordinate (a whole number) and the other one,
// in hundredths when that one is within the exact range.
struct FarEntry {
  bool farInX;  // else far in Y only
  double far;
  bool otherExact;
  std::int64_t otherHundredths;
  double other;
  auto operator<=>(const FarEntry&) const = default;
};

FarEntry FarEntryOf(const Planet& p) {
  const std::optional<std::int64_t> hx = WrittenHundredths(p.x);
  const bool farInX = !hx;
  const double other = farInX ? p.y : p.x;
  const std::optional<std::int64_t> h = farInX ? WrittenHundredths(p.y) : hx;
  // An exact other coordinate is ordered by its hundredths alone.
  return {farInX, farInX ? p.x : p.y, h.has_value(), h.value_or(0), h ? 0.0 : other};
}

// The pairs among planets that share their far coordinate (entries[begin, end)), sorted by
// the other one: closer than 1 when the other coordinates are too (within the exact range),
// or equal.
PairCounts CountAlongLine(const std::vector<FarEntry>& entries, std::size_t begin,
                          std::size_t end) {
  PairCounts counts;
  std::size_t low = begin;
  for (std::size_t i = begin; i < end;) {
    std::size_t j = i + 1;
    while (j < end && entries[j] == entries[i]) ++j;
    counts.samePosition += PairsAmong(static_cast<std::int64_t>(j - i));
    if (!entries[i].otherExact) {
      counts.closer += PairsAmong(static_cast<std::int64_t>(j - i));
    } else {
      for (std::size_t k = i; k < j; ++k) {
        while (entries[k].otherHundredths - entries[low].otherHundredths >= kUnit) ++low;
        counts.closer += static_cast<std::int64_t>(k - low);
      }
    }
    i = j;
  }
  return counts;
}

PairCounts CountFar(std::vector<FarEntry> entries) {
  std::sort(entries.begin(), entries.end());
  PairCounts counts;
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].farInX == entries[i].farInX &&
           entries[j].far == entries[i].far && entries[j].otherExact == entries[i].otherExact) {
      ++j;
    }
    const PairCounts line = CountAlongLine(entries, i, j);
    counts.closer += line.closer;
    counts.samePosition += line.samePosition;
    i = j;
  }
  return counts;
}

}  // namespace

PairCounts CountPairs(const Map& map, std::stop_token stop) {
  std::vector<GridEntry> entries;
  std::vector<FarEntry> far;
  entries.reserve(map.planets.size());
  for (const Planet& p : map.planets) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    const WrittenPoint at = WrittenPointOf(p.x, p.y);
    if (at.exact) {
      entries.push_back({FloorDiv(at.y, kCell), FloorDiv(at.x, kCell), at.y, at.x});
    } else {
      far.push_back(FarEntryOf(p));
    }
  }
  ThrowIfStopped(stop);
  const Grid grid = MakeGrid(std::move(entries));
  ThrowIfStopped(stop);
  PairCounts counts = CountFar(std::move(far));
  counts.closer += GridSweep(grid).Count(stop);
  counts.samePosition += grid.samePosition;
  return counts;
}

PairCounts CountPairsByAllPairs(const Map& map) {
  std::vector<WrittenPoint> at;
  for (const Planet& p : map.planets) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    at.push_back(WrittenPointOf(p.x, p.y));
    at.back().fx = WrittenValue(p.x);  // the values as written, for the same position
    at.back().fy = WrittenValue(p.y);
  }
  const WrittenPoint unitAway = WrittenPointOf(1, 0), origin = WrittenPointOf(0, 0);
  const SquaredDistance one = SquaredDistanceBetween(unitAway, origin);
  PairCounts counts;
  for (std::size_t i = 0; i < at.size(); ++i) {
    for (std::size_t j = i + 1; j < at.size(); ++j) {
      const SquaredDistance d = SquaredDistanceBetween(at[i], at[j]);
      counts.closer += Less(d, one);
      counts.samePosition += at[i].fx == at[j].fx && at[i].fy == at[j].fy;
    }
  }
  return counts;
}

}  // namespace quarnel
