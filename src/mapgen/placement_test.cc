#include "mapgen/placement.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "mapgen/random.h"
#include "mapgen/scripted_random.h"

namespace quarnel {
namespace {

using testing::ScriptedRandom;

constexpr double kFullTurn = 6.283185307179586;

// Keeps the module's spacings as they were before the test.
class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_world_ = WorldSpacing;
    saved_planet_ = PlanetSpacing;
  }
  void TearDown() override {
    WorldSpacing = saved_world_;
    PlanetSpacing = saved_planet_;
  }

 private:
  double saved_world_ = 0, saved_planet_ = 0;
};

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

TEST_F(PlacementTest, SpacingTestReadsNumberedLinesAndAcceptsTheExactThreshold) {
  PlanetSpacing = 5;
  WorldSpacing = 10;
  const TextLines planet_at_3_4 = {"1 3.00 4.00 N-0100-10 1.00 <\\Uninhabited\\>"};
  EXPECT_TRUE(HasPlanetSpacing(&planet_at_3_4, 25, 0, 0));      // exactly 5 away
  EXPECT_FALSE(HasPlanetSpacing(&planet_at_3_4, 25, 0, 1e-9));  // a hair closer
  EXPECT_FALSE(HasWorldSpacing(&planet_at_3_4, 25, 0, 0));      // worlds keep 10
  EXPECT_TRUE(HasWorldSpacing(&planet_at_3_4, 25, 9, 12));      // 6, 8 away: 10
  // The period counts: 24 is 4 from 3 the short way round, 21 is 7 the long way.
  EXPECT_FALSE(HasPlanetSpacing(&planet_at_3_4, 25, 24, 4));
  EXPECT_TRUE(HasPlanetSpacing(&planet_at_3_4, 100, 24, 4));

  // The threshold is read when the test runs.
  PlanetSpacing = 6;
  EXPECT_FALSE(HasPlanetSpacing(&planet_at_3_4, 25, 0, 0));

  const TextLines empty;
  EXPECT_TRUE(HasPlanetSpacing(&empty, 25, 3, 4));
  EXPECT_FALSE(HasPlanetSpacing(nullptr, 25, 3, 4));
  EXPECT_FALSE(HasWorldSpacing(nullptr, 25, 3, 4));

  // Lines without a planet number of 1 or more are not planets.
  const TextLines not_planets = {
      "", "   ", "0 3.00 4.00 N-0100-10", "-2 3.00 4.00 X", "abc 3.00 4.00 X", "# X Y N S R $ M"};
  EXPECT_TRUE(HasPlanetSpacing(&not_planets, 25, 3, 4));
  EXPECT_TRUE(HasWorldSpacing(&not_planets, 25, 3, 4));

  // Every numbered line counts, wherever it stands in the list.
  TextLines mixed = not_planets;
  mixed.push_back("7 40.00 40.00 B-1234-56");
  mixed.push_back("8 3.00 4.00 B-1234-57");
  EXPECT_FALSE(HasPlanetSpacing(&mixed, 25, 3, 4));
  EXPECT_TRUE(HasPlanetSpacing(&mixed, 1000, 20, 20));
}

TEST_F(PlacementTest, CrowdedListTakes501AttemptsAndKeepsTheLast) {
  PlanetSpacing = 5;
  WorldSpacing = 10;
  const TextLines centre = {"1 50.00 50.00 HW-0100-10"};
  for (bool world : {false, true}) {
    ScriptedRandom source;
    for (int i = 0; i < 500; ++i) source.Reals({0.1, 0.9});
    source.Reals({0.25, 0.5});  // the last attempt: a quarter turn, radius 2
    RandomSourceScope scope(&source);
    double x = -1, y = -1;
    if (world) {
      PlaceWorld(&x, &y, &centre, 1000, 50, 50, 1, 3);
    } else {
      PlacePlanet(&x, &y, &centre, 1000, 50, 50, 1, 3);
    }
    EXPECT_EQ(source.real_draws(), 1002) << world;
    EXPECT_EQ(source.int_draws(), 0) << world;
    EXPECT_NEAR(x, 50, 1e-12) << world;
    EXPECT_DOUBLE_EQ(y, 52) << world;
  }
}

TEST_F(PlacementTest, StopsAtTheFirstSpacedAttemptAngleDrawnFirst) {
  PlanetSpacing = 5;
  const TextLines centre = {"1 0.00 0.00 HW-0100-10"};
  ScriptedRandom source;
  // Attempt 1: half a turn at radius 2 (too close); attempt 2: a quarter turn at radius 8.
  source.Reals({0.5, 0.2, 0.25, 0.8});
  RandomSourceScope scope(&source);
  double x = 0, y = 0;
  PlacePlanet(&x, &y, &centre, 1000, 0, 0, 0, 10);
  EXPECT_EQ(source.real_draws(), 4);
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_DOUBLE_EQ(y, 8);
}

TEST_F(PlacementTest, EqualRadiiDrawOnlyAngles) {
  PlanetSpacing = 5;
  const TextLines centre = {"1 10.00 20.00 HW-0100-10"};
  {
    ScriptedRandom source;
    for (int i = 0; i < 501; ++i) source.Real(i / 501.0);
    RandomSourceScope scope(&source);
    double x = 0, y = 0;
    PlacePlanet(&x, &y, &centre, 1000, 10, 20, 3, 3);
    EXPECT_EQ(source.real_draws(), 501);
    const double angle = 500 / 501.0 * kFullTurn;
    EXPECT_DOUBLE_EQ(x, 10 + 3 * std::cos(angle));
    EXPECT_DOUBLE_EQ(y, 20 + 3 * std::sin(angle));
  }
  {
    ScriptedRandom source;
    source.FallBackToEngine(3);
    RandomSourceScope scope(&source);
    double x = 0, y = 0;
    PlaceWorld(&x, &y, &centre, 1000, 10, 20, 0, 0);
    EXPECT_EQ(source.real_draws(), 501);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
  }
}

TEST_F(PlacementTest, PlacedPositionsLieInTheBand) {
  SeedRandom(23);
  const TextLines empty;
  for (int i = 0; i < 2000; ++i) {
    double x = 0, y = 0;
    PlacePlanet(&x, &y, &empty, 25, 92.5, 57.5, 6.25, 12.5);
    const double r = std::hypot(x - 92.5, y - 57.5);
    ASSERT_GE(r, 6.25 - 1e-9);
    ASSERT_LE(r, 12.5 + 1e-9);
  }
}

}  // namespace
}  // namespace quarnel
