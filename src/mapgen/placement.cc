#include "mapgen/placement.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "mapgen/random.h"
#include "report/lines.h"

namespace quarnel {

double WorldSpacingFor(double rc) { return rc / 5 < 10.0 ? 10.0 : rc / 5; }
double PlanetSpacingFor(double rc) { return rc / 5 < 5.0 ? 5.0 : rc / 5; }

namespace {

constexpr int kMaxWrapSteps = 1001;

// Cells of a spacing index are this much wider than its largest threshold, so that the
// rounding of distances and cell numbers can never put a planet nearer than the threshold
// beyond the neighbouring cells.
constexpr double kCellMargin = 1e-6;
constexpr int kMaxCells = 64;  // per axis

// How far a squared distance must lie from the squared threshold for the index to decide
// without taking the root (see SpacingIndex::Closer).
constexpr double kSquaredSlack = 1e-12;

// WrapCoord's result for a v outside [0, period], without stepping, where every step is
// exact: v and period normal, period positive and no larger than v in magnitude class
// (ilogb), and a multiple of the unit in the last place of v. Every value v ± j · period on
// the way is then a multiple of that unit no larger than v in magnitude, so it is
// representable and each step computes it exactly; the steps that the loop would take follow
// from integer division. False when the conditions do not hold.
bool WrapWithoutSteps(double period, double v, double* out) {
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  const auto pb = std::bit_cast<std::uint64_t>(period);
  const auto vb = std::bit_cast<std::uint64_t>(v);
  const int pexp = static_cast<int>(pb >> 52 & 0x7ff);
  const int vexp = static_cast<int>(vb >> 52 & 0x7ff);
  // Below 2^53 units of 2^-1022 the unit itself would not be a normal power of two.
  if ((pb >> 63) != 0 || pexp == 0 || pexp == 0x7ff || vexp < 53 || vexp == 0x7ff) return false;
  const int shift = vexp - pexp;
  if (shift < 0 || shift > 52) return false;
  const std::uint64_t pm = (pb & kFraction) | (kFraction + 1);
  if ((pm & ((std::uint64_t{1} << shift) - 1)) != 0) return false;
  // v = a · u and period = b · u with u the unit in the last place of v; |a| < 2^53.
  const auto b = static_cast<std::int64_t>(pm >> shift);
  const auto vm = static_cast<std::int64_t>((vb & kFraction) | (kFraction + 1));
  const std::int64_t a = (vb >> 63) != 0 ? -vm : vm;
  // The loop steps until the value lies in the period: n = (a - 1) / b steps down for a > b,
  // n = (b - 1 - a) / b steps up for a < 0. The quotient of the doubles (both exact) is off
  // by at most one and is put right in integers.
  const std::int64_t num = a > b ? a - 1 : b - 1 - a;
  auto n = static_cast<std::int64_t>(static_cast<double>(num) / static_cast<double>(b));
  if ((n + 1) * b <= num) ++n;
  if (n * b > num) --n;
  if (n > kMaxWrapSteps) n = kMaxWrapSteps;
  const std::int64_t r = a > b ? a - n * b : a + n * b;
  const double unit = std::bit_cast<double>(static_cast<std::uint64_t>(vexp - 52) << 52);
  *out = static_cast<double>(r) * unit;  // exact: r is below 2^53 in magnitude
  return true;
}

}  // namespace

double WrapCoord(double period, double v) {
  if (0 <= v && v <= period) return v;
  if (double wrapped; WrapWithoutSteps(period, v, &wrapped)) return wrapped;
  for (int step = 0; step < kMaxWrapSteps; ++step) {
    if (v < 0) {
      v += period;
    } else if (v > period) {
      v -= period;
    }
    if (0 <= v && v <= period) break;
  }
  return v;
}

double AxisGap(double period, double a, double b) {
  double d = std::fabs(a - b);
  if (period - d < d) d = period - d;
  return d;
}

double SpacingDistance(double period, double x1, double y1, double x2, double y2) {
  return WrappedDistance(period, WrapCoord(period, x1), WrapCoord(period, y1),
                         WrapCoord(period, x2), WrapCoord(period, y2));
}

double WrappedDistance(double period, double wx1, double wy1, double wx2, double wy2) {
  const double gx = AxisGap(period, wx1, wx2);
  const double gy = AxisGap(period, wy1, wy2);
  return std::sqrt(gx * gx + gy * gy);
}

double PolarOffsetX(double r, double angle) { return r * std::cos(angle); }
double PolarOffsetY(double r, double angle) { return r * std::sin(angle); }

PolarOffsets PolarOffset(double r, double angle) {
#if defined(__GLIBC__)
  double sin = 0, cos = 0;
  ::sincos(angle, &sin, &cos);
  return {r * cos, r * sin};
#else
  return {PolarOffsetX(r, angle), PolarOffsetY(r, angle)};
#endif
}

bool HasSpacing(const PackedLines* list, double period, double x, double y, double threshold) {
  if (list == nullptr) return false;
  for (const std::string_view line : *list) {
    double px = 0, py = 0;
    if (ParsePlanetPosition(line, &px, &py) < 1) continue;
    if (SpacingDistance(period, x, y, px, py) < threshold) return false;
  }
  return true;
}

bool HasWorldSpacing(const ClusterContext& context, const PackedLines* list, double period, double x,
                     double y) {
  return HasSpacing(list, period, x, y, context.worldSpacing);
}

bool HasPlanetSpacing(const ClusterContext& context, const PackedLines* list, double period, double x,
                      double y) {
  return HasSpacing(list, period, x, y, context.planetSpacing);
}

PlacementResult PlaceWorld(const ClusterContext& context, double* x, double* y,
                           const PackedLines* list, double period, double cx, double cy, double rmin,
                           double rmax) {
  return PlaceAround(context.random, x, y, cx, cy, rmin, rmax, [&](double px, double py) {
    return HasWorldSpacing(context, list, period, px, py);
  });
}

PlacementResult PlacePlanet(const ClusterContext& context, double* x, double* y,
                            const PackedLines* list, double period, double cx, double cy, double rmin,
                            double rmax) {
  return PlaceAround(context.random, x, y, cx, cy, rmin, rmax, [&](double px, double py) {
    return HasPlanetSpacing(context, list, period, px, py);
  });
}

namespace {

// How one attempt of PlaceAroundIndexed went.
enum class Attempt { kCovered, kFailed, kPlaced };

// One attempt of PlaceAroundIndexed, drawing from a source of type Source: its angle and
// radius drawn; skipped when they fall in a covered cell (never the last attempt, whose
// position is the result whatever its test says), else its position computed and tested.
template <typename Source>
Attempt TryAttempt(Source& random, int attempt, double* x, double* y, double cx, double cy,
                   double rmin, double rmax, const SpacingIndex& index, double threshold,
                   CoveredCells& cells) {
  const double angle = RandomRealFrom(random, 0, kFullTurn);
  const double r = RandomRealFrom(random, rmin, rmax);
  const int cell = attempt < kPlacementAttempts ? cells.CellOf(angle, r) : CoveredCells::kNoCell;
  if (cells.Covered(cell)) return Attempt::kCovered;
  if (cell != CoveredCells::kNoCell && cells.Witnessed(cell, angle, r)) return Attempt::kFailed;
  const PolarOffsets offset = PolarOffset(r, angle);
  *x = cx + offset.x;
  *y = cy + offset.y;
  const std::optional<SpacingIndex::Wrapped> nearer = index.Closer(*x, *y, threshold);
  if (!nearer) return Attempt::kPlaced;
  cells.Cover(cell, nearer->x, nearer->y);
  return Attempt::kFailed;
}

// PlaceAroundIndexed one attempt after another, from any source.
template <typename Source>
PlacementResult PlaceOneByOne(Source& random, double* x, double* y, double cx, double cy,
                              double rmin, double rmax, const SpacingIndex& index,
                              double threshold, CoveredCells& cells) {
  for (int attempt = 1; attempt <= kPlacementAttempts; ++attempt) {
    if (TryAttempt(random, attempt, x, y, cx, cy, rmin, rmax, index, threshold, cells) ==
        Attempt::kPlaced) {
      return {attempt, true};
    }
  }
  return {kPlacementAttempts, false};
}

// PlaceAroundIndexed from the program's engine, with the attempts in covered cells skipped
// in blocks: the outputs the engine has ready are looked at ahead, two to an attempt, and the
// attempts among them that fall in cells not covered (OpenAttempts) are made one after
// another as PlaceOneByOne makes them, from the same outputs; the others are consumed
// without a draw of their own. A cell covered when the block is looked at stays covered, and
// an attempt looked at as open is tested again when it comes, so every attempt takes the
// outputs, and gives the result, that it takes and gives one by one. An attempt whose
// outputs straddle the engine's blocks, and the last attempt, are made one by one.
PlacementResult PlaceInBlocks(EngineRandom& random, double* x, double* y, double cx, double cy,
                              double rmin, double rmax, const SpacingIndex& index,
                              double threshold, CoveredCells& cells) {
  Mt64& engine = random.engine();
  const Mt64::Refill form = engine.form();
  const auto attemptAt = [&](int attempt) {
    return TryAttempt(random, attempt, x, y, cx, cy, rmin, rmax, index, threshold, cells) ==
           Attempt::kPlaced;
  };
  for (int attempt = 1; attempt <= kPlacementAttempts;) {
    const Mt64::Ahead ahead = engine.Buffered();
    const std::size_t pairs = std::min<std::size_t>(
        ahead.count / 2, static_cast<std::size_t>(kPlacementAttempts - attempt));
    if (pairs == 0) {
      if (attemptAt(attempt)) return {attempt, true};
      ++attempt;
      continue;
    }
    std::uint64_t open[CoveredCells::kOpenWords];
    cells.OpenAttempts(ahead.outputs, pairs, rmin, rmax, form, open);
    std::size_t taken = 0;  // attempts of the block drawn or consumed
    for (std::size_t word = 0; word < CoveredCells::kOpenWords; ++word) {
      for (std::uint64_t bits = open[word]; bits != 0; bits &= bits - 1) {
        const std::size_t next = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        engine.Consume(2 * (next - taken));
        attempt += static_cast<int>(next - taken);
        if (attemptAt(attempt)) return {attempt, true};
        ++attempt;
        taken = next + 1;
      }
    }
    engine.Consume(2 * (pairs - taken));
    attempt += static_cast<int>(pairs - taken);
  }
  return {kPlacementAttempts, false};
}

}  // namespace

PlacementResult PlaceAroundIndexed(RandomSource& random, double* x, double* y, double cx, double cy,
                                   double rmin, double rmax, const SpacingIndex& index,
                                   double threshold, CoveredCells& cells) {
  // The program's own source draws without a virtual call, and in blocks where it draws a
  // radius and the table is on; any other source (a test's) through its interface. All
  // take the same draws.
  if (auto* engine = dynamic_cast<EngineRandom*>(&random)) {
    if (cells.enabled() && rmax - rmin > 0) {
      return PlaceInBlocks(*engine, x, y, cx, cy, rmin, rmax, index, threshold, cells);
    }
    return PlaceOneByOne(*engine, x, y, cx, cy, rmin, rmax, index, threshold, cells);
  }
  return PlaceOneByOne(random, x, y, cx, cy, rmin, rmax, index, threshold, cells);
}

SpacingIndex::SpacingIndex(double period, double maxThreshold)
    : period_(period), maxThreshold_(maxThreshold), cells_(1), cellsPerUnit_(0) {
  const double cells = std::floor(period / (maxThreshold * (1 + kCellMargin)));
  // Below three cells per axis the neighbours of a cell are all cells: one cell serves.
  if (std::isfinite(period) && period > 0 && cells >= 3) {
    cells_ = static_cast<int>(std::min(cells, static_cast<double>(kMaxCells)));
    cellsPerUnit_ = cells_ / period;
  }
  grid_.resize(static_cast<std::size_t>(cells_) * cells_);
}

int SpacingIndex::CellOf(double v) const {
  if (cells_ == 1) return 0;
  const int cell = static_cast<int>(v * cellsPerUnit_);
  return cell < cells_ ? cell : cells_ - 1;  // v == period
}

void SpacingIndex::AddLine(std::string_view line) {
  double x = 0, y = 0;
  if (ParsePlanetPosition(line, &x, &y) < 1) return;
  const Wrapped at{WrapCoord(period_, x), WrapCoord(period_, y)};
  ++count_;
  if (InPeriod(at.x) && InPeriod(at.y)) {
    grid_[static_cast<std::size_t>(CellOf(at.y)) * cells_ + CellOf(at.x)].push_back(at);
  } else {
    outside_.push_back(at);
  }
}

const SpacingIndex::Wrapped* SpacingIndex::AnyCloser(const std::vector<Wrapped>& points, Wrapped at,
                                                     const Bounds& bounds) const {
  for (const Wrapped& p : points) {
    const double gx = AxisGap(period_, at.x, p.x);
    const double gy = AxisGap(period_, at.y, p.y);
    const double squared = gx * gx + gy * gy;
    if (squared < bounds.surelyNearer) return &p;
    if (squared <= bounds.surelyFarther &&
        WrappedDistance(period_, at.x, at.y, p.x, p.y) < bounds.threshold) {
      return &p;
    }
  }
  return nullptr;
}

const SpacingIndex::Wrapped* SpacingIndex::AnyCloserAnywhere(Wrapped at,
                                                             const Bounds& bounds) const {
  for (const auto& cell : grid_) {
    if (const Wrapped* p = AnyCloser(cell, at, bounds)) return p;
  }
  return nullptr;
}

std::optional<SpacingIndex::Wrapped> SpacingIndex::Closer(double x, double y,
                                                          double threshold) const {
  // WrapCoord gives the same values the scan's SpacingDistance computes for every pair, so
  // WrappedDistance gives the same distances.
  const Wrapped at{WrapCoord(period_, x), WrapCoord(period_, y)};
  // The square root is rounded correctly, so a squared distance more than a millionth of a
  // millionth below (above) the squared threshold gives a distance below (not below) it.
  // That needs the squared threshold to a few units in its last place: for a threshold that
  // is not positive, or whose square is no normal number, every distance is compared.
  Bounds bounds{threshold, -1, std::numeric_limits<double>::infinity()};
  if (const double squared = threshold * threshold; threshold > 0 && std::isnormal(squared)) {
    bounds.surelyNearer = squared * (1 - kSquaredSlack);
    bounds.surelyFarther = squared * (1 + kSquaredSlack);
  }
  const auto found = [](const Wrapped* p) {
    return p != nullptr ? std::optional<Wrapped>(*p) : std::nullopt;
  };
  if (const Wrapped* p = AnyCloser(outside_, at, bounds)) return *p;
  if (cells_ == 1 || !(threshold <= maxThreshold_) || !InPeriod(at.x) || !InPeriod(at.y)) {
    return found(AnyCloserAnywhere(at, bounds));
  }
  const int col = CellOf(at.x), row = CellOf(at.y);
  // The candidate's own cell first: in a crowded cluster it mostly holds a nearer planet.
  if (const Wrapped* p =
          AnyCloser(grid_[static_cast<std::size_t>(row) * cells_ + col], at, bounds)) {
    return *p;
  }
  const int cols[3] = {col == 0 ? cells_ - 1 : col - 1, col, col == cells_ - 1 ? 0 : col + 1};
  const int rows[3] = {row == 0 ? cells_ - 1 : row - 1, row, row == cells_ - 1 ? 0 : row + 1};
  for (int r : rows) {
    for (int c : cols) {
      if (r == row && c == col) continue;
      if (const Wrapped* p =
              AnyCloser(grid_[static_cast<std::size_t>(r) * cells_ + c], at, bounds)) {
        return *p;
      }
    }
  }
  return std::nullopt;
}

}  // namespace quarnel
