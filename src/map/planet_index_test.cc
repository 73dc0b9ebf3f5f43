#include "map/planet_index.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "map/map.h"
#include "testing/map_builder.h"

namespace quarnel {
namespace {

using testing::AddPlanet;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The nearest planet within radius by looking at every one: what the cells must agree with.
std::optional<std::size_t> NearestByScan(const Map& map, double x, double y, double radius) {
  std::optional<std::size_t> best;
  double bestD2 = radius * radius;
  for (std::size_t i = 0; i < map.planets.size(); ++i) {
    const Planet& p = map.planets[i];
    const double d2 = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
    if (d2 <= bestD2) {
      bestD2 = d2;
      best = i;
    }
  }
  return best;
}

TEST(PlanetIndexTest, BoxHoldsTheSquareAndEveryFinitePlanet) {
  Map map;
  map.size = 100;
  EXPECT_EQ(IndexPlanets(map).x1, 100);  // no planets: the square
  EXPECT_TRUE(IndexPlanets(map).planets.empty());
  AddPlanet(map, 1, "HW-1", -30, 50);
  AddPlanet(map, 2, "HW-2", 130, -10);
  AddPlanet(map, 0, "N-3", kNaN, 1e9);
  AddPlanet(map, 0, "N-4", 50, INFINITY);
  const PlanetIndex index = IndexPlanets(map);
  EXPECT_EQ(index.x0, -30);
  EXPECT_EQ(index.x1, 130);
  EXPECT_EQ(index.y0, -10);
  EXPECT_EQ(index.y1, 100);
  EXPECT_EQ(index.planets.size(), 2u);  // the non-finite ones are in no cell
}

TEST(PlanetIndexTest, FindsTheNearestWithinTheRadius) {
  Map map;
  map.size = 100;
  AddPlanet(map, 1, "HW-1", 10, 10);
  AddPlanet(map, 2, "HW-2", 14, 10);
  AddPlanet(map, 0, "N-3", 90, 90);
  AddPlanet(map, 0, "N-4", kNaN, 10);
  const PlanetIndex index = IndexPlanets(map);
  const struct {
    double x, y, radius;
    std::optional<std::size_t> expected;
  } cases[] = {
      {10, 10, 6, 0},                 // on a planet
      {12.5, 10, 6, 1},               // nearer the second
      {10, 16, 6, 0},                 // exactly at the radius
      {10, 16.01, 6, std::nullopt},   // just beyond it
      {50, 50, 6, std::nullopt},      // nothing near
      {95, 95, 10, 2},                // in the far corner
      {-500, -500, 1000, 0},          // from far outside the box
      {kNaN, 10, 6, std::nullopt},    // a point that is not one
      {10, INFINITY, 6, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " r " +
                 std::to_string(c.radius));
    EXPECT_EQ(NearestPlanet(map, index, c.x, c.y, c.radius), c.expected);
  }
}

// Planets at the ends of the doubles: the cells over them do not overflow, and each is found.
TEST(PlanetIndexTest, FarCoordinatesAreIndexedWithoutOverflow) {
  Map map;
  map.size = 300;
  AddPlanet(map, 0, "N-1", -1e308, -1e308);
  AddPlanet(map, 0, "N-2", 1e308, 1e308);
  AddPlanet(map, 1, "HW-3", 10, 10);
  const PlanetIndex index = IndexPlanets(map);
  EXPECT_TRUE(std::isfinite(index.cell));
  EXPECT_EQ(index.planets.size(), 3u);
  EXPECT_EQ(NearestPlanet(map, index, -1e308, -1e308, 1), 0u);
  EXPECT_EQ(NearestPlanet(map, index, 1e308, 1e308, 1), 1u);
  EXPECT_EQ(NearestPlanet(map, index, 10, 10, 1), 2u);
}

// Clustered planets (many to a cell, empty cells between) and points all over and beyond the
// box: the cells find what a scan of every planet finds.
TEST(PlanetIndexTest, AgreesWithAScanOfEveryPlanet) {
  std::mt19937_64 random(20240611);
  Map map;
  map.size = 1000;
  std::uniform_real_distribution<double> centre(-100, 1100), spread(-15, 15);
  for (int cluster = 0; cluster < 40; ++cluster) {
    const double cx = centre(random), cy = centre(random);
    for (int i = 0; i < 100; ++i) {
      AddPlanet(map, 0, "N-" + std::to_string(map.planets.size()), cx + spread(random),
                cy + spread(random));
    }
  }
  const PlanetIndex index = IndexPlanets(map);
  std::uniform_real_distribution<double> point(-200, 1200), radius(0.01, 40);
  for (int k = 0; k < 5000; ++k) {
    const double x = point(random), y = point(random), r = radius(random);
    const auto expected = NearestByScan(map, x, y, r);
    const auto found = NearestPlanet(map, index, x, y, r);
    SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y) + " r " + std::to_string(r));
    ASSERT_EQ(found.has_value(), expected.has_value());
    if (found) {
      EXPECT_EQ(*found, *expected);
    }
  }
}

}  // namespace
}  // namespace quarnel
