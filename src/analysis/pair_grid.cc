#include "analysis/pair_grid.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <vector>

#include "analysis/written.h"
#include "map/shares.h"

namespace quarnel {
namespace {

constexpr std::int64_t kCell = 34;  // hundredths per cell side
constexpr std::int64_t kReach = 3;  // the farthest cells that can hold a pair
constexpr float kUnit2 = 10000.0f;  // 1² in hundredths²
constexpr std::size_t kStopCheckEvery = 1 << 12;
constexpr int kLocalBits = 6;  // a position in its cell, 0 .. 33, per coordinate

std::int64_t PairsAmong(std::int64_t n) { return n * (n - 1) / 2; }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return q * b > a ? q - 1 : q;
}

// A point of the grid in 64 bits: the low 16 bits of its X and of its Y in hundredths, then
// its weight (a map's planets number far fewer than 2^31). Two points a few cells apart
// differ by less than 2^15 in each coordinate, so the difference of their low bits, taken as
// a signed 16-bit number, is the exact difference.
using GridPoint = std::uint64_t;

GridPoint PointOf(std::int64_t x, std::int64_t y, std::int64_t weight) {
  return static_cast<std::uint16_t>(x) | std::uint64_t{static_cast<std::uint16_t>(y)} << 16 |
         static_cast<std::uint64_t>(weight) << 32;
}

std::int32_t WeightOf(GridPoint p) { return static_cast<std::int32_t>(p >> 32); }

// The total weight of the n points closer than 1 to the point at `low` (its low 32 bits).
// The squares of the differences and their sum stay whole numbers that a float holds
// exactly, so every form of the loop below counts the same.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wpass-failed"  // with sanitizers the loop runs one by one
#endif
[[gnu::always_inline]] inline std::int32_t CountNear(const GridPoint* points, std::size_t n,
                                                     std::uint32_t low) {
  const std::uint32_t x = low & 0xffff, y = low >> 16;
  std::int32_t near = 0;
#pragma omp simd reduction(+ : near)
  for (std::size_t k = 0; k < n; ++k) {
    const auto other = static_cast<std::uint32_t>(points[k]);
    const auto dx = static_cast<float>(static_cast<std::int32_t>((other - x) << 16) >> 16);
    const auto dy =
        static_cast<float>(static_cast<std::int32_t>(((other >> 16) - y) << 16) >> 16);
    const std::int32_t mask = -static_cast<std::int32_t>(dx * dx + dy * dy < kUnit2);
    near += mask & WeightOf(points[k]);
  }
  return near;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The loop for any x86-64 processor and for one with AVX2, each out of line: inlined into
// its caller, the compiler no longer runs the loop several points at a time.
[[gnu::noinline]] std::int32_t CountNearBaseline(const GridPoint* points, std::size_t n,
                                                 std::uint32_t low) {
  return CountNear(points, n, low);
}

[[gnu::noinline, gnu::target("avx2")]] std::int32_t CountNearAvx2(const GridPoint* points,
                                                                  std::size_t n,
                                                                  std::uint32_t low) {
  return CountNear(points, n, low);
}

std::int32_t WeightCloserThanOne(const GridPoint* points, std::size_t n, std::uint32_t low) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? CountNearAvx2(points, n, low) : CountNearBaseline(points, n, low);
}

// The distinct written positions in cell order (row, then column), with the occupied cells.
struct Grid {
  struct Cell {
    std::int64_t row, col;
    std::uint32_t begin, end;  // its points
    std::int64_t weight;       // its planets
  };
  std::vector<GridPoint> points;
  std::vector<Cell> cells;
  std::int64_t samePosition = 0;
};

// Puts the point at points[at] (at never passes the place the caller reads from next), in
// cell (row, col).
void AddPoint(Grid& grid, std::size_t at, std::int64_t row, std::int64_t col, std::int64_t x,
              std::int64_t y, std::int64_t weight) {
  const auto index = static_cast<std::uint32_t>(at);
  if (grid.cells.empty() || grid.cells.back().row != row || grid.cells.back().col != col) {
    grid.cells.push_back({row, col, index, index, 0});
  }
  grid.points[at] = PointOf(x, y, weight);
  grid.cells.back().end = index + 1;
  grid.cells.back().weight += weight;
  grid.samePosition += PairsAmong(weight);
}

// The exact positions' range, for packing a planet's cell and place into 64 bits, and how
// many exact positions each piece of the map holds.
struct Packing {
  std::int64_t minX = 0, minY = 0;
  int colBits = 0, rowBits = 0;
  std::size_t points = 0;
  std::vector<std::size_t> pieceStart;  // the first exact position of each piece, and points
  int Bits() const { return rowBits + colBits + 2 * kLocalBits; }
};

int BitsFor(std::int64_t cells) { return std::bit_width(static_cast<std::uint64_t>(cells)); }

constexpr std::size_t kPlanetsPerPiece = 1 << 16;

std::size_t PiecesOf(const Map& map) { return PieceCountOf(map.planets.size(), kPlanetsPerPiece); }

// The planets of piece p of the map.
std::span<const Planet> PieceOf(const Map& map, std::size_t p) {
  const std::size_t n = map.planets.size(), pieces = PiecesOf(map);
  const std::size_t begin = PieceStart(n, pieces, p);
  return std::span<const Planet>(map.planets).subspan(begin, PieceStart(n, pieces, p + 1) - begin);
}

Packing PackingOf(const Map& map) {
  struct Range {
    std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::size_t points = 0;
  };
  std::vector<Range> ranges(PiecesOf(map));
  RunTasks(ranges.size(), [&](std::size_t piece) {
    Range& r = ranges[piece];
    for (const Planet& planet : PieceOf(map, piece)) {
      const WrittenPoint at = WrittenPointOf(planet.x, planet.y);
      if (!at.exact) continue;
      r.minX = r.points ? std::min(r.minX, at.x) : at.x;
      r.minY = r.points ? std::min(r.minY, at.y) : at.y;
      r.maxX = r.points ? std::max(r.maxX, at.x) : at.x;
      r.maxY = r.points ? std::max(r.maxY, at.y) : at.y;
      ++r.points;
    }
  });
  Packing p;
  Range all;
  for (const Range& r : ranges) {
    p.pieceStart.push_back(all.points);
    if (r.points == 0) continue;
    all.minX = all.points ? std::min(all.minX, r.minX) : r.minX;
    all.minY = all.points ? std::min(all.minY, r.minY) : r.minY;
    all.maxX = all.points ? std::max(all.maxX, r.maxX) : r.maxX;
    all.maxY = all.points ? std::max(all.maxY, r.maxY) : r.maxY;
    all.points += r.points;
  }
  p.pieceStart.push_back(all.points);
  p.minX = all.minX;
  p.minY = all.minY;
  p.points = all.points;
  p.colBits = BitsFor((all.maxX - p.minX) / kCell);
  p.rowBits = BitsFor((all.maxY - p.minY) / kCell);
  return p;
}

// Sorts 64-bit keys below 2^bits without a second buffer: in place by their top digit (the
// highest kTopBits of those bits, moving each key straight to the next free place of its
// digit), then the keys of each digit on a few threads.
void SortKeys(std::vector<std::uint64_t>& keys, int bits) {
  constexpr int kTopBits = 11;
  const int shift = std::max(bits - kTopBits, 0);
  const std::size_t digits = std::size_t{1} << (bits - shift);
  std::vector<std::size_t> start(digits + 1, 0);
  for (const std::uint64_t k : keys) ++start[(k >> shift) + 1];
  for (std::size_t d = 1; d <= digits; ++d) start[d] += start[d - 1];
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (std::size_t d = 0; d < digits; ++d) {
    while (next[d] < start[d + 1]) {
      std::uint64_t key = keys[next[d]];
      for (std::size_t kd = key >> shift; kd != d; kd = key >> shift) {
        std::swap(key, keys[next[kd]++]);
      }
      keys[next[d]++] = key;
    }
  }
  constexpr std::size_t kTasks = 64;
  RunTasks(kTasks, [&](std::size_t t) {
    for (std::size_t d = PieceStart(digits, kTasks, t); d < PieceStart(digits, kTasks, t + 1); ++d) {
      std::sort(keys.begin() + static_cast<std::ptrdiff_t>(start[d]),
                keys.begin() + static_cast<std::ptrdiff_t>(start[d + 1]));
    }
  });
}

// The number of cells among sorted keys (the bits above colShift tell a cell).
std::size_t CellCount(const std::vector<std::uint64_t>& keys, int colShift) {
  std::size_t cells = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    cells += i == 0 || (keys[i] >> colShift) != (keys[i - 1] >> colShift);
  }
  return cells;
}

// The grid of a map whose exact positions pack into 64 bits: row, column, then the place
// in the cell, so that sorted keys are in cell order and equal keys one position.
Grid PackedGrid(const Map& map, const Packing& p, const std::stop_token& stop) {
  const int colShift = 2 * kLocalBits, rowShift = colShift + p.colBits;
  std::vector<std::uint64_t> keys(p.points);
  RunTasks(p.pieceStart.size() - 1, [&](std::size_t piece) {
    std::size_t out = p.pieceStart[piece];
    for (const Planet& planet : PieceOf(map, piece)) {
      const WrittenPoint at = WrittenPointOf(planet.x, planet.y);
      if (!at.exact) continue;
      const std::int64_t dx = at.x - p.minX, dy = at.y - p.minY;
      const std::int64_t col = dx / kCell, row = dy / kCell;
      keys[out++] = static_cast<std::uint64_t>(row) << rowShift |
                    static_cast<std::uint64_t>(col) << colShift |
                    static_cast<std::uint64_t>(dy - row * kCell) << kLocalBits |
                    static_cast<std::uint64_t>(dx - col * kCell);
    }
  });
  ThrowIfStopped(stop);
  SortKeys(keys, p.Bits());
  ThrowIfStopped(stop);
  Grid grid;
  grid.cells.reserve(CellCount(keys, colShift));
  grid.points = std::move(keys);  // each key is read before its place is written
  std::size_t out = 0;
  constexpr std::uint64_t kLocalMask = (std::uint64_t{1} << kLocalBits) - 1;
  const std::uint64_t colMask = (std::uint64_t{1} << p.colBits) - 1;
  for (std::size_t i = 0; i < grid.points.size();) {
    const std::uint64_t key = grid.points[i];
    std::size_t j = i + 1;
    while (j < grid.points.size() && grid.points[j] == key) ++j;
    const auto row = static_cast<std::int64_t>(key >> rowShift);
    const auto col = static_cast<std::int64_t>((key >> colShift) & colMask);
    const std::int64_t x = p.minX + col * kCell + static_cast<std::int64_t>(key & kLocalMask);
    const std::int64_t y =
        p.minY + row * kCell + static_cast<std::int64_t>((key >> kLocalBits) & kLocalMask);
    AddPoint(grid, out++, row, col, x, y, static_cast<std::int64_t>(j - i));
    i = j;
  }
  grid.points.resize(out);
  return grid;
}

// The grid of any exact positions, sorted as tuples: for a map whose positions spread too
// far for the packing (only a crafted report has one).
Grid TupleGrid(const Map& map) {
  struct Entry {
    std::int64_t row, col, y, x;
    auto operator<=>(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  for (const Planet& planet : map.planets) {
    const WrittenPoint at = WrittenPointOf(planet.x, planet.y);
    if (at.exact) entries.push_back({FloorDiv(at.y, kCell), FloorDiv(at.x, kCell), at.y, at.x});
  }
  std::sort(entries.begin(), entries.end());
  Grid grid;
  grid.points.resize(entries.size());
  std::size_t out = 0;
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j] == entries[i]) ++j;
    const Entry& e = entries[i];
    AddPoint(grid, out++, e.row, e.col, e.x, e.y, static_cast<std::int64_t>(j - i));
    i = j;
  }
  grid.points.resize(out);
  return grid;
}

// The pairs closer than 1 in the grid, cell by cell: each cell with the cells after it in
// its row and the cells of the next kReach rows.
class GridSweep {
 public:
  explicit GridSweep(const Grid& grid) : g_(grid) {}

  // The pairs whose first planet lies in cells [from, to), both at the start of a row.
  std::int64_t Count(std::size_t from, std::size_t to, const std::stop_token& stop) {
    for (std::size_t rowBegin = from; rowBegin < to;) {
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
    near_.clear();
    for (std::size_t n = c + 1; n < rowEnd && g_.cells[n].col <= cell.col + kReach; ++n) {
      Take(cell, g_.cells[n], g_.cells[n].col == cell.col + 1);
    }
    for (std::int64_t dy = 1; dy <= kReach; ++dy) {
      Span& b = below_[dy];
      if (!b.present) continue;
      while (b.cursor < b.end && g_.cells[b.cursor].col < cell.col - kReach) ++b.cursor;
      for (std::size_t n = b.cursor; n < b.end && g_.cells[n].col <= cell.col + kReach; ++n) {
        const std::int64_t dc = g_.cells[n].col - cell.col;
        Take(cell, g_.cells[n], dy == 1 && dc >= -1 && dc <= 1);
      }
    }
    if (!near_.empty()) Measure(cell);
  }

  // A cell that touches is counted whole; the points of another one are measured, gathered
  // with those of the cell's other such cells so that each point of the cell is measured
  // against all of them in one pass.
  void Take(const Grid::Cell& cell, const Grid::Cell& other, bool touches) {
    if (touches) {
      pairs_ += cell.weight * other.weight;
    } else {
      near_.insert(near_.end(), g_.points.begin() + other.begin, g_.points.begin() + other.end);
    }
  }

  void Measure(const Grid::Cell& cell) {
    for (std::size_t i = cell.begin; i < cell.end; ++i) {
      const auto low = static_cast<std::uint32_t>(g_.points[i]);
      const std::int64_t near = WeightCloserThanOne(near_.data(), near_.size(), low);
      pairs_ += near * WeightOf(g_.points[i]);
    }
  }

  const Grid& g_;
  Span below_[kReach + 1];
  std::vector<GridPoint> near_;  // the points of the cells to measure
  std::int64_t pairs_ = 0;
};

// The grid's pairs closer than 1, its rows cut into pieces that a few threads take in turn
// (each sweep only reads the grid); more pieces than threads, since the crowded rows take
// far longer than the others. The sum of whole numbers is the same in any order.
std::int64_t SweepInParallel(const Grid& grid, const std::stop_token& stop) {
  constexpr std::size_t kCellsPerPiece = 1 << 11;
  const std::size_t pieces = PieceCountOf(grid.cells.size(), kCellsPerPiece);
  // Each piece starts at the first cell of a row.
  std::vector<std::size_t> starts = {0};
  for (std::size_t t = 1; t < pieces; ++t) {
    std::size_t at = std::max(PieceStart(grid.cells.size(), pieces, t), starts.back());
    while (at < grid.cells.size() && at > 0 && grid.cells[at].row == grid.cells[at - 1].row) ++at;
    starts.push_back(at);
  }
  starts.push_back(grid.cells.size());
  std::vector<std::int64_t> pairs(pieces, 0);
  RunTasks(pieces, [&](std::size_t t) {
    if (starts[t] < starts[t + 1]) pairs[t] = GridSweep(grid).Count(starts[t], starts[t + 1], stop);
  });
  std::int64_t total = 0;
  for (const std::int64_t p : pairs) total += p;
  return total;
}

}  // namespace

LatticePairs CountLatticePairs(const Map& map, const std::stop_token& stop) {
  const Packing packing = PackingOf(map);
  if (packing.points == 0) return {};
  // Below 64 bits, so that no shift of a key is by 64.
  const Grid grid = packing.Bits() < 64 ? PackedGrid(map, packing, stop) : TupleGrid(map);
  ThrowIfStopped(stop);
  return {SweepInParallel(grid, stop), grid.samePosition};
}

}  // namespace quarnel
