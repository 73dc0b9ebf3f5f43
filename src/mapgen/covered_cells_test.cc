#include "mapgen/covered_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mapgen/random.h"
#include "testing/scripted_random.h"
#include "testing/stepped_wrap.h"
#include "testing/test_scale.h"
#include "text/text.h"

namespace quarnel {
namespace {

using testing::ScriptedRandom;
using testing::SteppedWrap;

constexpr double kTurn = 6.283185307179586;

// The spacing test of the placement written out plainly: each coordinate brought into the
// period by the stepping loop, the gap of each axis on its circle, the root of the sum of
// squares, compared with the threshold.
double Gap(double period, double a, double b) {
  double d = std::fabs(a - b);
  if (period - d < d) d = period - d;
  return d;
}

// The distance of (x, y) to a planet whose coordinates are wrapped already (wrapping them
// again would change nothing).
double Distance(double period, double x, double y, double wx, double wy) {
  const double gx = Gap(period, SteppedWrap(period, x), wx);
  const double gy = Gap(period, SteppedWrap(period, y), wy);
  return std::sqrt(gx * gx + gy * gy);
}

struct Planet {
  double x, y;  // wrapped
};

// The first planet nearer than the threshold to the attempt's position, or nullptr.
const Planet* Blocker(const std::vector<Planet>& planets, double period, double threshold, double x,
                      double y) {
  for (const Planet& p : planets) {
    if (Distance(period, x, y, p.x, p.y) < threshold) return &p;
  }
  return nullptr;
}

struct Cluster {
  double rc, threshold, cx, cy;
  int planets;
  bool enabled;
};

// Crowded and sparse clusters of the three cluster sizes, with the world and the planet
// spacing, around centres near the map, negative and far out; the last ones too far for
// the table.
const Cluster kClusters[] = {
    {25, 5, 92.5, 57.5, 30, true},
    {25, 10, 92.5, 57.5, 8, true},
    {25, 5, -17.5, 0, 120, true},
    {25, 5, 0, 0, 3, true},
    {20, 5, -3000.25, 9000.5, 60, true},
    {20, 10, 17.5, 0, 4, true},
    {1000, 200, 150000.75, -300000.5, 40, true},
    {1000, 200, 700, 700, 2, true},
    {1000, 200, 1e6, 1e6, 20, false},
    {25, 5, 1e15, -1e15, 20, false},
    {25, 5, 12400, 0, 20, true},
    {25, 5, 12600, 0, 20, false},
};

TEST(CoveredCellsTest, AnAttemptInACoveredCellAlwaysFailsTheSpacingTest) {
  const int seedsPerCluster = quarnel::testing::ScaledOneThread(30, 30, 6);
  int seeds = 0;
  for (const Cluster& c : kClusters) {
    const double maxRadius = c.rc * 7 / 8;
    std::int64_t attempts = 0, coveredHits = 0, witnessedHits = 0, coveredCells = 0;
    for (int seed = 1; seed <= seedsPerCluster; ++seed, ++seeds) {
      SCOPED_TRACE("rc " + std::to_string(c.rc) + " centre " + std::to_string(c.cx) + ", " +
                   std::to_string(c.cy) + " seed " + std::to_string(seed));
      std::mt19937_64 engine(seed);
      std::uniform_real_distribution<double> unit(0, 1);
      // The planets as the spacing test reads them back: two decimals, then wrapped.
      std::vector<Planet> planets;
      for (int i = 0; i < c.planets; ++i) {
        const double a = unit(engine) * kTurn, r = unit(engine) * maxRadius;
        planets.push_back(
            {SteppedWrap(c.rc, TextToReal(RealToText(c.cx + r * std::cos(a), 2), 0)),
             SteppedWrap(c.rc, TextToReal(RealToText(c.cy + r * std::sin(a), 2), 0))});
      }
      CoveredCells table(c.rc, c.cx, c.cy, maxRadius, c.threshold);
      EXPECT_EQ(table.enabled(), c.enabled);
      // Most attempts fall in a small window of angles and radii, so that its cells are met
      // again and again as in a crowded cluster; the rest anywhere.
      const double a0 = unit(engine) * (kTurn - 0.2), r0 = unit(engine) * (maxRadius * 0.9);
      for (int i = 0; i < 1500; ++i, ++attempts) {
        const bool window = i % 5 != 0;
        const double angle = window ? a0 + 0.2 * unit(engine) : unit(engine) * kTurn;
        const double r = window ? r0 + maxRadius * 0.1 * unit(engine) : unit(engine) * maxRadius;
        const double x = c.cx + r * std::cos(angle), y = c.cy + r * std::sin(angle);
        const int cell = table.CellOf(angle, r);
        if (!c.enabled) {
          ASSERT_EQ(cell, CoveredCells::kNoCell);
          continue;
        }
        const Planet* blocker = Blocker(planets, c.rc, c.threshold, x, y);
        if (table.Covered(cell)) {
          ++coveredHits;
          ASSERT_NE(blocker, nullptr) << "angle " << angle << " r " << r;
        } else if (table.Witnessed(cell, angle, r)) {
          ++witnessedHits;
          ASSERT_NE(blocker, nullptr) << "witnessed: angle " << angle << " r " << r;
        } else if (blocker != nullptr && table.Cover(cell, blocker->x, blocker->y)) {
          ++coveredCells;
        }
      }
    }
    // The table is of use where it is on: many attempts are known to fail without a test.
    if (c.enabled && c.planets >= 8) {
      EXPECT_GT(coveredHits, attempts / 10) << "rc " << c.rc << " centre " << c.cx;
      EXPECT_GT(witnessedHits, 0) << "rc " << c.rc << " centre " << c.cx;
    }
    if (!c.enabled) {
      EXPECT_EQ(coveredCells, 0);
    }
  }
  EXPECT_EQ(seeds, std::ssize(kClusters) * seedsPerCluster);
}

// Clusters of the three sizes around centres near the map and far out, for the tests at the
// edge of the margin.
struct EdgeCluster {
  double rc, threshold, cx, cy;
};
constexpr EdgeCluster kEdgeClusters[] = {
    {25, 5, 92.5, 57.5}, {20, 10, -3000.25, 9000.5}, {1000, 200, 150000.75, 0}};

TEST(CoveredCellsTest, ACellCoveredAtTheEdgeOfItsMarginFailsEvenAtItsCorners) {
  // A planet is put beside each sampled cell at the largest distance the table accepts for a
  // cover (found by bisection); then the points of the cell farthest from it (its corners
  // and the values one step inside) must still be nearer than the threshold.
  for (const EdgeCluster& c : kEdgeClusters) {
    const double maxRadius = c.rc * 7 / 8;
    CoveredCells probe(c.rc, c.cx, c.cy, maxRadius, c.threshold);
    ASSERT_TRUE(probe.enabled());
    int checked = 0;
    // Every 97th cell; under a sanitizer, where each table made costs far more, twelve cells
    // spread over the table (five under ThreadSanitizer).
    const int stride = quarnel::testing::ScaledOneThread(97, std::max(97, probe.cells() / 12),
                                                         std::max(97, probe.cells() / 5));
    for (int cell = 0; cell < probe.cells(); cell += stride) {
      const auto b = probe.BoundsOf(cell);
      const double am = (b.a0 + b.a1) / 2, rm = (b.r0 + b.r1) / 2;
      for (double direction : {0.0, 1.0, 2.5, 4.0}) {
        const auto planetAt = [&](double d) {
          return Planet{SteppedWrap(c.rc, c.cx + rm * std::cos(am) + d * std::cos(direction)),
                        SteppedWrap(c.rc, c.cy + rm * std::sin(am) + d * std::sin(direction))};
        };
        const auto covers = [&](double d) {
          CoveredCells table(c.rc, c.cx, c.cy, maxRadius, c.threshold);
          const Planet p = planetAt(d);
          return table.Cover(cell, p.x, p.y);
        };
        double in = 0, out = c.threshold;
        if (!covers(in)) continue;  // a cell too wide for any one planet
        for (int step = 0; step < 60; ++step) {
          const double mid = (in + out) / 2;
          (covers(mid) ? in : out) = mid;
        }
        const Planet p = planetAt(in);
        for (double a : {b.a0, std::nextafter(b.a1, 0.0), am}) {
          for (double r : {b.r0, std::nextafter(b.r1, 0.0), b.r1, rm}) {
            if (probe.CellOf(a, r) != cell) continue;
            const double x = c.cx + r * std::cos(a), y = c.cy + r * std::sin(a);
            EXPECT_LT(Distance(c.rc, x, y, p.x, p.y), c.threshold)
                << "cell " << cell << " angle " << a << " r " << r;
            ++checked;
          }
        }
      }
    }
    EXPECT_GT(checked, 100);
  }
}

// A planet straight in or out from a cell's middle that does not cover the cell becomes its
// witness; going from the middle away from the planet, the last attempt the witness still
// answers for (found by bisection) must be nearer than the threshold to it, and so must the
// attempts the witness answers for beside the middle.
TEST(CoveredCellsTest, AWitnessedAttemptAtTheEdgeOfTheMarginFailsTheSpacingTest) {
  for (const EdgeCluster& c : kEdgeClusters) {
    const double maxRadius = c.rc * 7 / 8;
    int checked = 0;
    for (int cell = 0; cell < CoveredCells(c.rc, c.cx, c.cy, maxRadius, c.threshold).cells();
         cell += 89) {
      for (const double side : {1.0, -1.0}) {  // the planet nearer the centre, or farther
        CoveredCells table(c.rc, c.cx, c.cy, maxRadius, c.threshold);
        const auto b = table.BoundsOf(cell);
        const double am = (b.a0 + b.a1) / 2, rm = (b.r0 + b.r1) / 2;
        const double half = (b.r1 - b.r0) / 2;
        const double d = c.threshold - 0.3 * half;  // too far to cover the cell
        const double pr = rm - side * d;
        const Planet p{SteppedWrap(c.rc, c.cx + pr * std::cos(am)),
                       SteppedWrap(c.rc, c.cy + pr * std::sin(am))};
        ASSERT_FALSE(table.Cover(cell, p.x, p.y)) << "cell " << cell;
        const auto witnessed = [&](double t) { return table.Witnessed(cell, am, rm + side * t); };
        ASSERT_TRUE(witnessed(0)) << "cell " << cell;
        ASSERT_FALSE(witnessed(half)) << "cell " << cell;
        double in = 0, out = half;
        for (int step = 0; step < 60; ++step) {
          const double mid = (in + out) / 2;
          (witnessed(mid) ? in : out) = mid;
        }
        for (const auto& [a, r] : {std::pair{am, rm + side * in}, {am, rm},
                                   {std::nextafter(am, 0.0), rm}, {am, rm - side * 0.01 * half}}) {
          if (!table.Witnessed(cell, a, r)) continue;
          const double x = c.cx + r * std::cos(a), y = c.cy + r * std::sin(a);
          EXPECT_LT(Distance(c.rc, x, y, p.x, p.y), c.threshold)
              << "cell " << cell << " angle " << a << " r " << r;
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 100);
  }
}

TEST(CoveredCellsTest, IsOffForNumbersWithoutAProvenMargin) {
  const double kInf = std::numeric_limits<double>::infinity();
  struct {
    double period, cx, cy, maxRadius, threshold;
  } cases[] = {
      {25, kInf, 0, 21.875, 5}, {25, 0, std::nan(""), 21.875, 5},
      {0, 0, 0, 21.875, 5},     {25, 0, 0, 21.875, 0},
      {25, 0, 0, 0, 5},         {-25, 0, 0, 21.875, 5},
      {25, 12500, 0, 1, 5},     {25, 0, -12480, 21.875, 5},
  };
  for (const auto& c : cases) {
    CoveredCells table(c.period, c.cx, c.cy, c.maxRadius, c.threshold);
    EXPECT_FALSE(table.enabled()) << c.period << " " << c.cx << " " << c.cy;
    EXPECT_EQ(table.CellOf(1.0, 0.5), CoveredCells::kNoCell);
    EXPECT_FALSE(table.Cover(0, 0, 0));
    EXPECT_FALSE(table.Covered(0));
  }
  // Attempts outside the table's ranges have no cell.
  CoveredCells table(25, 0, 0, 21.875, 5);
  for (auto [angle, r] : {std::pair{-0.1, 1.0}, {7.0, 1.0}, {1.0, -1.0}, {1.0, 22.0}}) {
    EXPECT_EQ(table.CellOf(angle, r), CoveredCells::kNoCell) << angle << " " << r;
  }
  EXPECT_NE(table.CellOf(kTurn, 21.875), CoveredCells::kNoCell);
  EXPECT_NE(table.CellOf(0, 0), CoveredCells::kNoCell);
}

// Whether each attempt falls in a covered cell, written out plainly: its angle and radius
// drawn by RandomReal from the reals EngineRandom makes of its two outputs.
std::vector<bool> PlainCovered(const CoveredCells& table, const std::vector<std::uint64_t>& outputs,
                               double rmin, double rmax) {
  ScriptedRandom source;
  for (const std::uint64_t o : outputs) source.Real(static_cast<double>(o >> 11) * 0x1p-53);
  std::vector<bool> covered;
  for (std::size_t i = 0; i < outputs.size() / 2; ++i) {
    const double angle = RandomReal(source, 0, kTurn);
    const double r = RandomReal(source, rmin, rmax);
    covered.push_back(table.Covered(table.CellOf(angle, r)));
  }
  return covered;
}

// An output whose draw in [lo, hi) comes within a few units of `value`: `step` units of the
// draw's 53 bits from the nearest below it, the bits below them from `noise`.
std::uint64_t OutputNear(double value, double lo, double hi, int step, std::uint64_t noise) {
  constexpr double kUnits = 0x1p53;
  const double units = std::floor((value - lo) / (hi - lo) * kUnits) + step;
  const double clamped = std::clamp(units, 0.0, kUnits - 1);
  return static_cast<std::uint64_t>(clamped) << 11 | (noise & 0x7FF);
}

// The attempts of a block found open against the plain draws, in each form, from every start
// of a stream of attempts and for lengths that end inside a block of eight and beyond.
// The stream mixes random attempts with attempts a few units from the edges of cells (where
// a draw off by one unit changes the cell) and at the ends of the output range, over tables
// with none, some, most and all cells covered, bands inside the table and reaching out of
// it on either side, and a table that is off.
TEST(CoveredCellsTest, FindsTheOpenAttemptsOfABlockAsThePlainDrawsDo) {
  struct {
    double rc, threshold, cx, cy;
    double coveredShare;
  } cases[] = {
      {25, 5, 92.5, 57.5, 0.5},  {25, 5, 92.5, 57.5, 0.95}, {25, 5, 92.5, 57.5, 1.0},
      {25, 5, 92.5, 57.5, 0.0},  {20, 10, -17.5, 0, 0.5},   {1000, 200, 150000.75, 0, 0.7},
      {24, 10, 30, 30, 0.5},     {25, 5, 1e15, -1e15, 1.0},
  };
  constexpr std::size_t kAttempts = 1024;
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const auto& c : cases) {
    const double maxRadius = c.rc * 7 / 8;
    CoveredCells table(c.rc, c.cx, c.cy, maxRadius, c.threshold);
    // A planet at the middle of a cell covers it.
    for (int cell = 0; table.enabled() && cell < table.cells(); ++cell) {
      if (unit(engine) >= c.coveredShare) continue;
      const auto [r0, r1, a0, a1] = table.BoundsOf(cell);
      const double rm = (r0 + r1) / 2, am = (a0 + a1) / 2;
      ASSERT_TRUE(table.Cover(cell, SteppedWrap(c.rc, c.cx + rm * std::cos(am)),
                              SteppedWrap(c.rc, c.cy + rm * std::sin(am))));
    }
    // Near the top of the outer band a radius times the rings per unit can round up to the
    // number of rings, and for some cluster sizes an angle times the sectors per radian to
    // the number of sectors.
    const std::pair<double, double> bands[] = {{0, maxRadius},
                                               {c.rc * 4 / 5, maxRadius},
                                               {c.rc / 4, c.rc / 2},
                                               {-1, c.rc / 2},
                                               {1, maxRadius * 1.01}};
    for (const auto& [rmin, rmax] : bands) {
      std::vector<std::uint64_t> outputs;
      const int cells = table.enabled() ? table.cells() : 1;
      while (outputs.size() < 2 * kAttempts) {
        const std::uint64_t noise = engine();
        const int step = static_cast<int>(noise % 7) - 3;
        const auto [r0, r1, a0, a1] = table.BoundsOf(static_cast<int>(noise % cells));
        switch (noise >> 60) {
          case 0:  // the edge between two sectors
            outputs.push_back(OutputNear(a0, 0, kTurn, step, noise));
            outputs.push_back(OutputNear((r0 + r1) / 2, rmin, rmax, 0, noise));
            break;
          case 1:  // between two rings
            outputs.push_back(OutputNear((a0 + a1) / 2, 0, kTurn, 0, noise));
            outputs.push_back(OutputNear(r1, rmin, rmax, step, noise));
            break;
          case 2:  // the top of both ranges
            outputs.push_back(~std::uint64_t{0} - (noise & 0x3FFF));
            outputs.push_back(~std::uint64_t{0} - (noise >> 20 & 0x3FFF));
            break;
          case 3:  // the outer edge of the table
            outputs.push_back(engine());
            outputs.push_back(OutputNear(maxRadius, rmin, rmax, step, noise));
            break;
          default:
            outputs.push_back(engine());
            outputs.push_back(engine());
        }
      }
      const std::vector<bool> covered = PlainCovered(table, outputs, rmin, rmax);
      // The vectors may read past the last attempt's outputs, as past an engine's.
      outputs.resize(outputs.size() + Mt64::kReadAhead, ~std::uint64_t{0});
      for (const Mt64::Refill form : {Mt64::Refill::kPortable, Mt64::Refill::kAvx2}) {
        if (!Mt64::Runs(form)) continue;
        // Every start; under a sanitizer every fifth (each of its bit checks costs far more),
        // every 25th under ThreadSanitizer. Both are odd, so every start is met at each of
        // the vectors' alignments.
        const std::size_t startStep = quarnel::testing::ScaledOneThread<std::size_t>(1, 5, 25);
        for (std::size_t start = 0; start < kAttempts; start += startStep) {
          for (std::size_t attempts : {std::size_t{0}, std::size_t{3}, std::size_t{7},
                                       std::size_t{64}, std::size_t{71},
                                       CoveredCells::kMaxBlockAttempts}) {
            attempts = std::min(attempts, kAttempts - start);
            std::uint64_t open[CoveredCells::kOpenWords];
            table.OpenAttempts(outputs.data() + 2 * start, attempts, rmin, rmax, form, open);
            for (std::size_t i = 0; i < 64 * CoveredCells::kOpenWords; ++i) {
              const bool expected = i < attempts && !covered[start + i];
              ASSERT_EQ((open[i / 64] >> (i % 64) & 1) != 0, expected)
                  << "rc " << c.rc << " share " << c.coveredShare << " band " << rmin << ".."
                  << rmax << " form " << static_cast<int>(form) << " start " << start
                  << " attempts " << attempts << " attempt " << i;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quarnel
