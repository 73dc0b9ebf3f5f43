#include "mapgen/forecast.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "mapgen/map.h"

namespace quarnel {
namespace {

TEST(ForecastTest, NoPlanetsWhenEveryClusterIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    Settings settings;
    bool noWorlds, tooSmall;
  } cases[] = {
      {Settings{}, false, false},
      {Settings{.Rc = 20}, false, false},
      {Settings{.Rc = 19.99}, false, true},
      {Settings{.Rc = nan}, false, true},
      {Settings{.CountHW = 0, .CountDW = 0}, true, false},
      {Settings{.CountHW = -1, .CountDW = -3}, true, false},
      {Settings{.CountHW = 0, .CountDW = 1}, false, false},
      {Settings{.CountHW = 1, .CountDW = -1}, false, false},
      {Settings{.Rc = 10, .CountHW = 0, .CountDW = 0}, true, true},
  };
  for (const auto& c : cases) {
    const Settings& s = c.settings;
    SCOPED_TRACE("rc " + std::to_string(s.Rc) + ", hw " + std::to_string(s.CountHW) + ", dw " +
                 std::to_string(s.CountDW));
    const EmptyMapCauses causes = WhyNoPlanets(s);
    EXPECT_EQ(causes.noWorlds, c.noWorlds);
    EXPECT_EQ(causes.clusterTooSmall, c.tooSmall);
    // The causes say exactly when a map comes out empty.
    EXPECT_EQ(causes.Any(), GenerateMap(s, 1).planets.empty());
    if (causes.Any()) {
      EXPECT_EQ(EstimateUnspaced(s), 0);
    }
  }
}

// The estimate against what maps really do, from the nearly uncrowded defaults to clusters
// where most placements find no room.
TEST(ForecastTest, EstimateFollowsTheUnspacedPlacementsOfRealMaps) {
  struct {
    Settings settings;
    double within;  // the share of the real mean the estimate may be off by
  } cases[] = {
      {Settings{}, 0.6},
      {Settings{.CountN = 20}, 0.3},
      {Settings{.Rc = 40, .CountT = 30}, 0.2},
      {Settings{.CountHW = 5, .CountDW = 5}, 0.3},
      {Settings{.CountT = 300}, 0.1},
  };
  for (const auto& c : cases) {
    const Settings& s = c.settings;
    SCOPED_TRACE("rc " + std::to_string(s.Rc) + ", hw " + std::to_string(s.CountHW) + ", dw " +
                 std::to_string(s.CountDW) + ", n " + std::to_string(s.CountN) + ", t " +
                 std::to_string(s.CountT));
    constexpr int kSeeds = 12;
    double real = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      for (const RaceOutcome& race : GenerateMap(s, seed).races) real += race.unspaced;
    }
    real /= kSeeds;
    EXPECT_NEAR(EstimateUnspaced(s), real, c.within * real);
  }
}

}  // namespace
}  // namespace quarnel
