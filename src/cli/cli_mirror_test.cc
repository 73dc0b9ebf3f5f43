// generate --mirror: the report it writes credits every race alike.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "cli/cli_test_support.h"
#include "map/map.h"
#include "map/report_reader.h"
#include "testing/temp_dir.h"

namespace quarnel::cli {
namespace {

using quarnel::testing::ReadBytes;
using quarnel::testing::TempDir;
using testing::CliResult;
using testing::RunIn;

// Read back from the written report, with R the cluster size, every race is credited with
// exactly its own cluster's uninhabited planets: the same planets, sizes and resources for
// each, whatever the seed, the crowding, centres off the hundredths or a pair on one point.
TEST(CliMirrorTest, EveryRaceIsCreditedItsOwnClusterAlike) {
  struct {
    std::vector<std::string> args;
    double rc;
    int uninhabited;  // per race
  } cases[] = {
      {{"--seed", "1"}, 25, 13},
      {{"--seed", "2", "--threads", "1"}, 25, 13},
      {{"--seed", "3", "--trash", "989"}, 25, 997},
      {{"--seed", "4", "--size", "217", "--rc", "23.37", "--kc", "0.613"}, 23.37, 13},
      {{"--seed", "5", "--kc", "0"}, 25, 13},
      {{"--seed", "6", "--kc", "-0.7", "--rc", "30", "--normal", "40"}, 30, 50},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"generate", "--mirror", "--out", "m.rep"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    TempDir dir;
    const CliResult r = RunIn(dir.Folder(), args);
    ASSERT_EQ(r.exit, 0) << r.err;
    const Map map = ParseReport(ReadBytes(dir.Path("m.rep")));
    const MapFigures figures = ComputeFigures(map, c.rc);
    const RaceFigures& first = figures.races[0];
    EXPECT_EQ(first.creditedPlanets, c.uninhabited);
    for (const RaceFigures& race : figures.races) {
      SCOPED_TRACE(race.race);
      EXPECT_EQ(race.creditedPlanets, first.creditedPlanets);
      // The same written values, summed in another order.
      EXPECT_NEAR(race.creditedSize, first.creditedSize, 1e-9 * first.creditedSize);
      EXPECT_NEAR(race.creditedResources, first.creditedResources,
                  1e-9 * first.creditedResources);
      EXPECT_NEAR(race.creditedValue, first.creditedValue, 1e-9 * first.creditedValue);
    }
    ASSERT_TRUE(figures.balanceScore.has_value());
    EXPECT_NEAR(*figures.balanceScore, 0, 1e-9);
  }
}

}  // namespace
}  // namespace quarnel::cli
