#include "mapgen/placement.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapgen/random.h"
#include "report/lines.h"
#include "testing/scripted_random.h"
#include "testing/stepped_wrap.h"
#include "testing/test_scale.h"
#include "text/text.h"

namespace quarnel {
namespace {

using testing::SteppedWrap;

using testing::ScriptedRandom;

constexpr double kFullTurn = 6.283185307179586;

TEST(WrapCoordTest, BringsValuesIntoThePeriodInAtMost1001Steps) {
  struct {
    double period, v, expected;
  } cases[] =
      {
          {25, 30, 5},      {25, -5, 20},       {25, 25, 25},         {25, 0, 0},
          {25, 12.5, 12.5}, {25, 80, 5},        {25, -50, 0},         {25, 50, 25},
          {20, 20040, 20},  // the 1001st step lands in the period
          {20, 20060, 40},  {20, 50000, 29980}, {20, -50000, -29980},
      };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapCoord(c.period, c.v), c.expected) << c.period << ", " << c.v;
  }
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(WrapCoordTest, GivesTheBitsOfTheSteppingLoop) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  const double periods[] = {20,    25,     25.46, 1000, 0.1, 3,   1e-300,   7e15,
                            1e300, 5e-324, kInf,  kNan, 0,   -25, 0x1p-1022};
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (double p : periods) {
    std::vector<double> values = {0.0, -0.0, kInf, -kInf, kNan, 5e-324, -5e-324, 1e308, -1e308};
    for (double k : {1.0, 2.0, 3.0, 1000.0, 1001.0, 1002.0, 1003.0, 4096.0, 1e6}) {
      for (double m : {k * p, -k * p, (k + 0.5) * p, -(k + 0.5) * p}) {
        values.insert(values.end(), {m, std::nextafter(m, kInf), std::nextafter(m, -kInf)});
      }
    }
    for (double scale : {1.0, 10.0, 1100.0, 1e4, 1e17}) {
      for (int i = 0; i < 400; ++i) values.push_back(unit(engine) * scale * p);
    }
    for (double v : values) {
      const double got = WrapCoord(p, v), want = SteppedWrap(p, v);
      ASSERT_TRUE(SameBits(got, want) || (std::isnan(got) && std::isnan(want)))
          << "period " << p << ", v " << v << ": " << got << " instead of " << want;
    }
  }
}

TEST(AxisGapTest, TakesTheShorterWayRoundTheCircle) {
  struct {
    double period, a, b, expected;
  } cases[] = {{25, 3, 20, 8}, {25, 0, 12.5, 12.5}, {25, 20, 3, 8}, {25, 0, 25, 0}, {25, 4, 4, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(AxisGap(c.period, c.a, c.b), c.expected) << c.a << ", " << c.b;
  }
}

TEST(SpacingDistanceTest, MeasuresOnTheTorus) {
  struct {
    double period, x1, y1, x2, y2, expected;
  } cases[] = {
      {25, 0, 0, 3, 4, 5},   {25, 1, 1, 24, 1, 2},  {25, 10, 10, 35, 10, 0},
      {25, 0, 0, 40, 0, 10}, {25, -1, -1, 2, 3, 5}, {20, 92.5, 57.5, 92.5, 57.5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(SpacingDistance(c.period, c.x1, c.y1, c.x2, c.y2), c.expected)
        << c.x1 << ", " << c.y1 << " / " << c.x2 << ", " << c.y2;
  }
}

TEST(PlacementTest, SpacingTestReadsNumberedLinesAndAcceptsTheExactThreshold) {
  ScriptedRandom none;  // a spacing test draws nothing
  ClusterContext context{none, 10, 5};
  const PackedLines planet_at_3_4 = {"1 3.00 4.00 N-0100-10 1.00 <\\Uninhabited\\>"};
  EXPECT_TRUE(HasPlanetSpacing(context, &planet_at_3_4, 25, 0, 0));      // exactly 5 away
  EXPECT_FALSE(HasPlanetSpacing(context, &planet_at_3_4, 25, 0, 1e-9));  // a hair closer
  EXPECT_FALSE(HasWorldSpacing(context, &planet_at_3_4, 25, 0, 0));      // worlds keep 10
  EXPECT_TRUE(HasWorldSpacing(context, &planet_at_3_4, 25, 9, 12));      // 6, 8 away: 10
  // The period counts: 24 is 4 from 3 the short way round, 21 is 7 the long way.
  EXPECT_FALSE(HasPlanetSpacing(context, &planet_at_3_4, 25, 24, 4));
  EXPECT_TRUE(HasPlanetSpacing(context, &planet_at_3_4, 100, 24, 4));

  // The threshold is the context's.
  context.planetSpacing = 6;
  EXPECT_FALSE(HasPlanetSpacing(context, &planet_at_3_4, 25, 0, 0));

  const PackedLines empty;
  EXPECT_TRUE(HasPlanetSpacing(context, &empty, 25, 3, 4));
  EXPECT_FALSE(HasPlanetSpacing(context, nullptr, 25, 3, 4));
  EXPECT_FALSE(HasWorldSpacing(context, nullptr, 25, 3, 4));

  // Lines without a planet number of 1 or more are not planets.
  const PackedLines not_planets = {
      "", "   ", "0 3.00 4.00 N-0100-10", "-2 3.00 4.00 X", "abc 3.00 4.00 X", "# X Y N S R $ M"};
  EXPECT_TRUE(HasPlanetSpacing(context, &not_planets, 25, 3, 4));
  EXPECT_TRUE(HasWorldSpacing(context, &not_planets, 25, 3, 4));

  // Every numbered line counts, wherever it stands in the list.
  PackedLines mixed = not_planets;
  mixed.push_back("7 40.00 40.00 B-1234-56");
  mixed.push_back("8 3.00 4.00 B-1234-57");
  EXPECT_FALSE(HasPlanetSpacing(context, &mixed, 25, 3, 4));
  EXPECT_TRUE(HasPlanetSpacing(context, &mixed, 1000, 20, 20));
}

TEST(PlacementTest, CrowdedListTakes501AttemptsAndKeepsTheLast) {
  const PackedLines centre = {"1 50.00 50.00 HW-0100-10"};
  for (bool world : {false, true}) {
    ScriptedRandom source;
    for (int i = 0; i < 500; ++i) source.Reals({0.1, 0.9});
    source.Reals({0.25, 0.5});  // the last attempt: a quarter turn, radius 2
    const ClusterContext context{source, 10, 5};
    double x = -1, y = -1;
    const PlacementResult placed = world
                                       ? PlaceWorld(context, &x, &y, &centre, 1000, 50, 50, 1, 3)
                                       : PlacePlanet(context, &x, &y, &centre, 1000, 50, 50, 1, 3);
    EXPECT_EQ(placed.attempts, 501) << world;
    EXPECT_FALSE(placed.spaced) << world;
    EXPECT_EQ(source.real_draws(), 1002) << world;
    EXPECT_EQ(source.int_draws(), 0) << world;
    EXPECT_NEAR(x, 50, 1e-12) << world;
    EXPECT_DOUBLE_EQ(y, 52) << world;
  }
}

TEST(PlacementTest, StopsAtTheFirstSpacedAttemptAngleDrawnFirst) {
  const PackedLines centre = {"1 0.00 0.00 HW-0100-10"};
  ScriptedRandom source;
  // Attempt 1: half a turn at radius 2 (too close); attempt 2: a quarter turn at radius 8.
  source.Reals({0.5, 0.2, 0.25, 0.8});
  const ClusterContext context{source, 10, 5};
  double x = 0, y = 0;
  const PlacementResult placed = PlacePlanet(context, &x, &y, &centre, 1000, 0, 0, 0, 10);
  EXPECT_EQ(placed.attempts, 2);
  EXPECT_TRUE(placed.spaced);
  EXPECT_EQ(source.real_draws(), 4);
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_DOUBLE_EQ(y, 8);
}

TEST(PlacementTest, EqualRadiiDrawOnlyAngles) {
  const PackedLines centre = {"1 10.00 20.00 HW-0100-10"};
  {
    ScriptedRandom source;
    for (int i = 0; i < 501; ++i) source.Real(i / 501.0);
    const ClusterContext context{source, 10, 5};
    double x = 0, y = 0;
    PlacePlanet(context, &x, &y, &centre, 1000, 10, 20, 3, 3);
    EXPECT_EQ(source.real_draws(), 501);
    const double angle = 500 / 501.0 * kFullTurn;
    EXPECT_DOUBLE_EQ(x, 10 + 3 * std::cos(angle));
    EXPECT_DOUBLE_EQ(y, 20 + 3 * std::sin(angle));
  }
  {
    ScriptedRandom source;
    source.FallBackToEngine(3);
    const ClusterContext context{source, 10, 5};
    double x = 0, y = 0;
    PlaceWorld(context, &x, &y, &centre, 1000, 10, 20, 0, 0);
    EXPECT_EQ(source.real_draws(), 501);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
  }
}

TEST(PlacementTest, PlacedPositionsLieInTheBand) {
  EngineRandom engine(23);
  const ClusterContext context{engine, 10, 5};
  const PackedLines empty;
  for (int i = 0; i < 2000; ++i) {
    double x = 0, y = 0;
    PlacePlanet(context, &x, &y, &empty, 25, 92.5, 57.5, 6.25, 12.5);
    const double r = std::hypot(x - 92.5, y - 57.5);
    ASSERT_GE(r, 6.25 - 1e-9);
    ASSERT_LE(r, 12.5 + 1e-9);
  }
}

// A planet line at (x, y) as the generator writes it (two decimals).
std::string LineAt(int number, double x, double y) {
  PlanetFields planet;
  planet.number = number;
  planet.x = x;
  planet.y = y;
  planet.name = "T-0100-10";
  planet.production = "Drive";
  return FormatPlanetLine(PlanetLineKind::Full, planet) + " <\\Uninhabited\\>";
}

// The index must answer every test as the scan over the same lines does: random clusters
// on several tori, candidates on cell borders, at exactly the threshold, round the seam of
// the torus, far beyond 1001 periods and not numbers at all, with lines the scan skips.
TEST(SpacingIndexTest, AnswersEveryTestAsTheScanDoes) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Torus {
    double period, threshold, centre;
  } tori[] = {{25, 5, 92.5}, {25, 10, 57.5},     {20, 5, -17.5}, {20, 10, 0},
              {60, 12, 150}, {1000, 200, 225.5}, {20, 5, 75000}, {25, 5, 25025},
              {25, 5, 1e20}, {25, 0.5, 3},       {25, 5, kInf}};
  std::mt19937_64 engine(11);
  std::uniform_real_distribution<double> unit(0, 1);
  int tests = 0, spaced = 0;
  for (const Torus& t : tori) {
    // The scan steps WrapCoord 1001 times per coordinate for the far tori: fewer planets.
    const bool far = !(std::fabs(t.centre) < 1e6);
    for (int planets : {0, 1, 7, far ? 12 : 40, far ? 12 : 300}) {
      const double reach = 0.875 * t.period;
      PackedLines lines = {"", "0 1.00 1.00 skipped", "x 2.00 2.00 skipped"};
      SpacingIndex index(t.period, t.threshold);
      for (const auto& line : lines) index.AddLine(line);
      for (int i = 0; i < planets; ++i) {
        const double a = unit(engine) * kFullTurn, r = unit(engine) * reach;
        lines.push_back(LineAt(i + 1, t.centre + r * std::cos(a), t.centre + r * std::sin(a)));
        index.AddLine(lines.back());
      }
      std::vector<std::pair<double, double>> candidates;
      const int randomCandidates = quarnel::testing::ScaledOneThread(300, 300, 60);
      for (int i = 0; i < (far ? 40 : randomCandidates); ++i) {
        const double a = unit(engine) * kFullTurn, r = unit(engine) * reach;
        candidates.emplace_back(t.centre + r * std::cos(a), t.centre + r * std::sin(a));
      }
      // Exactly the threshold away from a planet (3-4-5), a hair nearer or farther, on the
      // other side of the torus's seam, and on the borders of cells of a quarter period.
      for (std::size_t i = 3; i < lines.size() && i < 23; ++i) {
        double px = 0, py = 0;
        ParsePlanetPosition(lines[i], &px, &py);
        for (double f : {1.0, 1 - 1e-15, 1 + 1e-15}) {
          candidates.emplace_back(px + 0.6 * t.threshold * f, py + 0.8 * t.threshold * f);
          candidates.emplace_back(px - t.threshold * f, py);
          candidates.emplace_back(px + t.period - 0.6 * t.threshold * f,
                                  py - t.period + 0.8 * t.threshold * f);
        }
      }
      for (double k = 0; k <= 4; ++k) {
        const double border = t.centre - std::fmod(t.centre, t.period) + k * t.period / 4;
        for (double d : {0.0, 1e-12, -1e-12, t.threshold, -t.threshold}) {
          candidates.emplace_back(border + d, border - d);
          candidates.emplace_back(border + d, t.centre);
        }
      }
      candidates.emplace_back(std::nan(""), t.centre);
      candidates.emplace_back(kInf, -kInf);
      candidates.emplace_back(t.centre + 1e7 * t.period, t.centre);
      for (double threshold : {t.threshold, t.threshold / 2, 2 * t.threshold, 0.0}) {
        for (const auto& [x, y] : candidates) {
          const bool scan = HasSpacing(&lines, t.period, x, y, threshold);
          ASSERT_EQ(index.HasSpacing(x, y, threshold), scan)
              << "period " << t.period << ", threshold " << threshold << ", centre " << t.centre
              << ", " << planets << " planets, candidate " << x << ", " << y;
          // The planet the index names is one the scan finds nearer.
          if (const auto nearer = index.Closer(x, y, threshold)) {
            EXPECT_LT(WrappedDistance(t.period, WrapCoord(t.period, x), WrapCoord(t.period, y),
                                      nearer->x, nearer->y),
                      threshold);
          }
          ++tests;
          spaced += scan;
        }
      }
      EXPECT_EQ(index.size(), static_cast<std::size_t>(planets));
    }
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(spaced, tests / 10);
  EXPECT_LT(spaced, tests - tests / 10);
}

TEST(PolarOffsetTest, OneSincosGivesTheBitsOfSeparateCosAndSin) {
  EngineRandom random(3);
  std::vector<double> angles = {0.0,           -0.0,
                                kFullTurn,     kFullTurn / 2,
                                kFullTurn / 4, 3 * kFullTurn / 4,
                                5e-324,        1e-300,
                                0x1p-27,       std::nextafter(kFullTurn, 0.0)};
  const int randomAngles = quarnel::testing::ScaledOneThread(1000000, 1000000, 100000);
  for (int i = 0; i < randomAngles; ++i) angles.push_back(RandomReal(random, 0, kFullTurn));
  for (int k = 1; k < 8; ++k) {  // either side of each multiple of pi / 4
    const double a = k * kFullTurn / 8;
    angles.insert(angles.end(), {std::nextafter(a, 0.0), a, std::nextafter(a, 7.0)});
  }
  for (const double r : {21.875, 0.0, 1.0, 875.0}) {
    for (const double a : angles) {
      const PolarOffsets fused = PolarOffset(r, a);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(fused.x),
                std::bit_cast<std::uint64_t>(PolarOffsetX(r, a)))
          << "r " << r << " angle " << a;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(fused.y),
                std::bit_cast<std::uint64_t>(PolarOffsetY(r, a)))
          << "r " << r << " angle " << a;
    }
  }
}

// A placement written out plainly: up to 501 attempts, each drawing its angle and then its
// radius, its position by PolarOffsetX and PolarOffsetY, and the spacing test scanning every
// planet, each coordinate brought into the period by the stepping loop. The planets are the
// positions read back from their lines, stepped into the period once (stepping them again
// would give the same values).
PlacementResult PlainPlacement(RandomSource& random, double* x, double* y,
                               const std::vector<std::pair<double, double>>& planets, double period,
                               double threshold, double cx, double cy, double rmin, double rmax) {
  for (int attempt = 1; attempt <= 501; ++attempt) {
    const double angle = RandomReal(random, 0, kFullTurn);
    const double r = RandomReal(random, rmin, rmax);
    *x = cx + PolarOffsetX(r, angle);
    *y = cy + PolarOffsetY(r, angle);
    const double wx = SteppedWrap(period, *x), wy = SteppedWrap(period, *y);
    bool spaced = true;
    for (const auto& [px, py] : planets) {
      const double gx = AxisGap(period, wx, px), gy = AxisGap(period, wy, py);
      if (std::sqrt(gx * gx + gy * gy) < threshold) {
        spaced = false;
        break;
      }
    }
    if (spaced) return {attempt, true};
  }
  return {501, false};
}

// The indexed placement with its table of covered cells against the plain one, placement
// after placement in one cluster (so that its table fills as in a crowded cluster), over
// crowded and sparse clusters of sizes 20, 25 and 1000, world and planet spacings, centres
// near the map, negative, far (up to where the table is on, and beyond), beyond 1001
// periods and not a number, the engine's outputs read in blocks in each form: the same
// attempts, spaced or not, the same position to the bit and the same number of draws.
TEST(PlaceAroundIndexedTest, PlacesAsThePlainScanDoesWithTheSameDraws) {
  // Most clusters grow by each planet placed. Some stay as they are prefilled while the
  // placements probe narrow bands through them again and again, so that cells at the edges
  // of the discs are met by attempts that fail and by attempts that pass.
  constexpr bool kProbe = true;
  struct {
    double rc, threshold, cx, cy;
    int prefilled, placements, seeds;
    bool probe = false;
  } cases[] = {
      {25, 5, 92.5, 57.5, 6, 300, 20, kProbe},
      {20, 10, -17.5, 0, 2, 300, 10, kProbe},
      {1000, 200, 150000.75, 0, 8, 300, 5, kProbe},
      {25, 5, 92.5, 57.5, 0, 150, 40},
      {25, 10, 57.5, 92.5, 0, 40, 40},
      {25, 5, -17.5, 0, 300, 40, 30},
      {25, 5, 0, 0, 0, 3, 60},
      {20, 5, -3000.25, 9000.5, 0, 40, 8},
      {20, 10, 17.5, 0, 0, 30, 40},
      {1000, 200, 150000.75, -300000.5, 0, 40, 8},
      {1000, 200, 225, 225, 0, 60, 40},
      {1000, 200, 700, 700, 0, 4, 30},
      {25, 5, 12600, 0, 0, 40, 10},      // over 500 periods out: the table is off
      {20, 5, 20020, -20020, 0, 30, 5},  // about 1001 periods out
      {25, 5, 1e6, -1e6, 0, 20, 5},      // beyond what WrapCoord brings in
      {25, 5, 1e300, -1e300, 0, 10, 3},
      {25, 5, std::nan(""), 10, 0, 10, 3},
  };
  int seeds = 0;
  std::int64_t attemptsInAll = 0;
  for (const auto& c : cases) {
    const double maxRadius = c.rc * 7 / 8;
    // The bands of a cluster, and a circle (no radius drawn).
    const std::pair<double, double> bands[] = {{c.rc / 4, c.rc / 2},
                                               {c.rc * 4 / 5, maxRadius},
                                               {c.rc * 2 / 3, c.rc * 4 / 5},
                                               {1, c.rc * 2 / 3},
                                               {1, c.rc / 2},
                                               {0, maxRadius},
                                               {c.rc / 3, c.rc / 3},
                                               {c.rc * 0.49, c.rc / 2},
                                               {maxRadius, maxRadius},
                                               {c.rc * 0.8, c.rc * 0.805}};
    const int caseSeeds = quarnel::testing::Scaled(c.seeds, (c.seeds + 9) / 10);
    for (int seed = 1; seed <= caseSeeds; ++seed, ++seeds) {
      SCOPED_TRACE("rc " + std::to_string(c.rc) + " centre " + std::to_string(c.cx) + ", " +
                   std::to_string(c.cy) + " seed " + std::to_string(seed));
      std::mt19937_64 engine(seed);
      std::uniform_real_distribution<double> unit(0, 1);
      SpacingIndex index(c.rc, c.threshold);
      CoveredCells cells(c.rc, c.cx, c.cy, maxRadius, c.threshold);
      std::vector<std::pair<double, double>> planets;
      int number = 0;
      const auto add = [&](double x, double y) {
        const std::string line = LineAt(++number, x, y);
        index.AddLine(line);
        double px = 0, py = 0;
        ParsePlanetPosition(line, &px, &py);
        planets.emplace_back(SteppedWrap(c.rc, px), SteppedWrap(c.rc, py));
      };
      add(c.cx, c.cy);
      for (int i = 0; i < c.prefilled; ++i) {
        const double a = unit(engine) * kFullTurn, r = unit(engine) * maxRadius;
        add(c.cx + r * std::cos(a), c.cy + r * std::sin(a));
      }
      // Both forms of the engine's blocks, and now and then one output drawn between two
      // placements, so that attempts straddle the engine's blocks.
      const Mt64::Refill form = seed % 2 == 0 ? Mt64::Refill::kAvx2 : Mt64::Refill::kPortable;
      EngineRandom fast(seed, form), plain(seed);
      for (int i = 0; i < c.placements; ++i) {
        if ((seed + i) % 5 == 0) {
          EXPECT_EQ(fast.NextUnit(), plain.NextUnit());
        }
        const auto [rmin, rmax] = bands[(seed + i) % std::size(bands)];
        double fx = 0, fy = 0, px = 0, py = 0;
        const PlacementResult got =
            PlaceAroundIndexed(fast, &fx, &fy, c.cx, c.cy, rmin, rmax, index, c.threshold, cells);
        const PlacementResult want =
            PlainPlacement(plain, &px, &py, planets, c.rc, c.threshold, c.cx, c.cy, rmin, rmax);
        ASSERT_EQ(got.attempts, want.attempts) << "placement " << i;
        ASSERT_EQ(got.spaced, want.spaced) << "placement " << i;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fx), std::bit_cast<std::uint64_t>(px));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fy), std::bit_cast<std::uint64_t>(py));
        attemptsInAll += got.attempts;
        if (!c.probe) add(fx, fy);
      }
      EXPECT_EQ(fast.NextBelow(1000000007), plain.NextBelow(1000000007));
      // The shortcut was taken where the table is on and the cluster crowded.
      if (cells.enabled() && c.placements >= 30) {
        EXPECT_GT(cells.covered(), 0);
      }
    }
  }
  EXPECT_GE(seeds, quarnel::testing::Scaled(300, 30));
  EXPECT_GT(attemptsInAll, quarnel::testing::Scaled(1000000, 100000));
}

}  // namespace
}  // namespace quarnel
