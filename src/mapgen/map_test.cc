/*
 * Checks map generation from the outside: a map built on several threads must equal one rebuilt
 * here step by step on a single thread, and the same seed must give the same planets and figures
 * whatever the thread count. The remaining tests drive the generator through its options, using
 * callbacks that count, set the cancel flag or throw, and then look at the returned map. Two
 * closing tests pin the arithmetic the maps rest on, the cluster centres and the planned planet
 * total. Expected counts follow from 12 races with 11 planets apiece besides the Trash ones.
 */
#include "mapgen/map.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mapgen/random.h"
#include "mapgen/shuffle.h"
#include "report/lines.h"

namespace quarnel {
namespace {

// The settings with `trash` Trash planets per race and cluster size rc.
Settings WithTrash(std::int32_t trash, double rc = 25) {
  Settings s;
  s.CountT = trash;
  s.Rc = rc;
  return s;
}

// The map as one thread makes it, step by step: each race's cluster from its stream in race
// order, then the keys from the shuffle stream, the stable sort in text order, the numbers.
TextLines ReferenceMap(const Settings& s, std::uint64_t seed,
                       SpacingSearch search = SpacingSearch::kIndexed) {
  TextLines planets;
  const auto centres = ClusterCentres(s.SizeMap, s.Rc, s.Kc);
  for (int race = 1; race <= kRaces; ++race) {
    // A new engine for each race, seeded from the map seed and the race number, makes a cluster
    // independent of how many numbers another one drew. That is what lets clusters be made on
    // different threads and still match this loop.
    EngineRandom random(StreamSeed(seed, race));
    PackedLines cluster;
    ClusterOptions options;
    options.search = search;
    GenerateCluster(random, RaceName(race), 1, centres[race - 1].x, centres[race - 1].y, s.Rc,
                    CountsOf(s), &cluster, options);
    planets.insert(planets.end(), cluster.begin(), cluster.end());
  }
  EngineRandom keys(StreamSeed(seed, kShuffleStream));
  // One stream hands out the keys in race order, so the lines must all be gathered before the
  // first key is drawn. The key overwrites the line's first word, which the sort then sees.
  for (auto& line : planets) line = SetFirstWordInt(line, RandomInt(keys, 1, 999999999));
  // Stability matters for lines that compare equal: they stay in race order, so the result is
  // fully determined.
  std::stable_sort(planets.begin(), planets.end(), TextOrderLess);
  for (std::size_t i = 0; i < planets.size(); ++i) {
    planets[i] = SetFirstWordInt(planets[i], static_cast<std::int32_t>(i + 1));
  }
  return planets;
}

GeneratedMap Generate(const Settings& s, std::uint64_t seed, unsigned threads,
                      SpacingSearch search = SpacingSearch::kIndexed) {
  GenerateOptions options;
  options.threads = threads;
  options.search = search;
  return GenerateMap(s, seed, options);
}

TEST(GenerateMapTest, IsTheClustersOfTheirStreamsShuffledByTheShuffleStream) {
  struct {
    Settings settings;
    SpacingSearch search;
    const char* what;
  } cases[] = {
      {Settings{}, SpacingSearch::kIndexed, "defaults"},
      {Settings{}, SpacingSearch::kScan, "defaults, scanning"},
      {WithTrash(60), SpacingSearch::kIndexed, "crowded"},
      {WithTrash(5, 19.99), SpacingSearch::kIndexed, "no clusters"},
      {{.SizeMap = -400, .Rc = 25.46, .Kc = 0, .CountHW = 0, .CountDW = 3},
       SpacingSearch::kIndexed,
       "pairs on one centre, daughter worlds only"},
  };
  // The cases take in both spacing searches, a cluster size of 19.99 that is refused and leaves
  // both sides empty, and a Kc of 0 that puts the two centres of a pair on one point.
  for (const auto& c : cases) {
    // The second seed is the largest 64-bit value, so a seed cut to fewer bits or taken as signed
    // on the way would show.
    for (const std::uint64_t seed : {std::uint64_t{1}, ~std::uint64_t{0}}) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      const GeneratedMap map = Generate(c.settings, seed, 4, c.search);
      EXPECT_EQ(map.seed, seed);
      EXPECT_FALSE(map.cancelled);
      EXPECT_TRUE(map.planets.TaggedLines() == ReferenceMap(c.settings, seed, c.search));
      std::int64_t planets = 0;
      for (const RaceOutcome& race : map.races) planets += race.planets;
      EXPECT_EQ(planets, static_cast<std::int64_t>(map.planets.size()));
    }
  }
}

TEST(GenerateMapTest, SameSeedSameMapOtherSeedOtherMap) {
  const Settings s;
  const GeneratedMap first = Generate(s, 42, 0);
  const GeneratedMap again = Generate(s, 42, 0);
  const GeneratedMap other = Generate(s, 43, 0);
  // 12 races with 16 planets each: the default 5 Trash planets and 11 others.
  ASSERT_EQ(first.planets.size(), 192u);
  EXPECT_EQ(first.planets, again.planets);
  EXPECT_NE(first.planets, other.planets);
  // Not only the numbering: the positions and names differ too.
  TextLines a = first.planets.TaggedLines(), b = other.planets.TaggedLines();
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::size_t same = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Cutting at the first blank drops the planet's number and compares the rest of the line; the
    // bool adds 1 for a match.
    same += a[i].substr(a[i].find(' ')) == b[i].substr(b[i].find(' '));
  }
  EXPECT_LT(same, 24u);  // at most the worlds at the twelve centres could agree
}

// Clusters so crowded that most placements keep no spacing: every thread count makes the
// same map and the same figures.
TEST(GenerateMapTest, EveryThreadCountGivesTheSameCrowdedMap) {
  const Settings s = WithTrash(600, 20);
  const GeneratedMap one = Generate(s, 7, 1);
  // 600 Trash planets and 11 others make 611 per race, 7332 in all.
  ASSERT_EQ(one.planets.size(), 12u * 611);
  std::int64_t unspaced = 0;
  for (const RaceOutcome& race : one.races) {
    EXPECT_EQ(race.planets, 611);
    // A planet takes at least one attempt, so 611 planets cannot come from fewer than 611.
    EXPECT_GT(race.attempts, 610);
    unspaced += race.unspaced;
  }
  // More than 4800 of the 7332 planets, which shows that the settings really reach the unspaced
  // path this test is about.
  EXPECT_GT(unspaced, 12 * 400);
  // 16 is more than the twelve races, so there are threads without a cluster of their own.
  for (const unsigned threads : {2u, 4u, 12u, 16u}) {
    const GeneratedMap many = Generate(s, 7, threads);
    EXPECT_TRUE(many.planets == one.planets) << threads << " threads";
    for (int race = 0; race < kRaces; ++race) {
      EXPECT_EQ(many.races[race].attempts, one.races[race].attempts) << race;
      EXPECT_EQ(many.races[race].unspaced, one.races[race].unspaced) << race;
    }
  }
}

TEST(GenerateMapTest, ReportsEachClusterAndThePlanetsPlacedOnTheCallingThread) {
  const Settings s = WithTrash(500);
  const std::int64_t total = PlannedPlanets(s);
  for (const unsigned threads : {1u, 12u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::thread::id caller = std::this_thread::get_id();
    // These are plain variables without a lock, which is sound only because the callbacks run on
    // the thread that called GenerateMap. The flag is gathered with |=, so a single call from
    // elsewhere is not lost.
    int clustersDone = 0;
    std::vector<std::int64_t> placed;
    bool otherThread = false;
    GenerateOptions options;
    options.threads = threads;
    options.progressInterval = std::chrono::milliseconds(0);
    options.onClusterDone = [&] {
      ++clustersDone;
      otherThread |= std::this_thread::get_id() != caller;
    };
    options.onPlanetsPlaced = [&](std::int64_t n, std::int64_t of) {
      placed.push_back(n);
      EXPECT_EQ(of, total);
      otherThread |= std::this_thread::get_id() != caller;
    };
    const GeneratedMap map = GenerateMap(s, 3, options);
    EXPECT_EQ(static_cast<std::int64_t>(map.planets.size()), total);
    EXPECT_EQ(clustersDone, 12);
    EXPECT_FALSE(otherThread);
    ASSERT_FALSE(placed.empty());
    // Equal neighbours pass, so a repeated figure is allowed but a falling one is not. The last
    // report may stay below the total.
    EXPECT_TRUE(std::is_sorted(placed.begin(), placed.end()));
    EXPECT_LE(placed.back(), total);
  }
  // Refused clusters are finished clusters too.
  int refusedDone = 0;
  GenerateOptions options;
  options.onClusterDone = [&] { ++refusedDone; };
  EXPECT_TRUE(GenerateMap(WithTrash(5, 19.99), 3, options).planets.empty());
  EXPECT_EQ(refusedDone, 12);
}

TEST(GenerateMapTest, CancelStopsTheMapWithoutPlanets) {
  struct {
    const char* what;
    int cancelAtCluster;  // 0: before the start
  } cases[] = {{"before the start", 0}, {"after the first cluster", 1}, {"after the last", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is already set for the case 0; there the callback's comparison can never hold,
    // since done is at least 1 when compared.
    std::atomic<bool> cancel{c.cancelAtCluster == 0};
    int done = 0;
    GenerateOptions options;
    options.threads = 2;
    options.cancel = &cancel;
    options.onClusterDone = [&] {
      if (++done == c.cancelAtCluster) cancel = true;
    };
    const GeneratedMap map = GenerateMap(WithTrash(2000), 5, options);
    EXPECT_TRUE(map.cancelled);
    EXPECT_TRUE(map.planets.empty());
    // No cluster is reported once the flag is set, even with a second worker under way. With 12
    // the flag comes after the last cluster, and the map is still dropped.
    EXPECT_LE(done, c.cancelAtCluster);
  }
}

// A cancel that comes during the shuffle stops it at the next step: no planets, and none of
// the later steps taken.
TEST(GenerateMapTest, CancelBetweenTheShufflesStepsStopsTheMap) {
  for (const int cancelAfterStep : {1, 2}) {
    SCOPED_TRACE(cancelAfterStep);
    std::atomic<bool> cancel{false};
    int steps = 0;
    GenerateOptions options;
    options.threads = 2;
    options.cancel = &cancel;
    options.afterShuffleStep = [&] {
      if (++steps == cancelAfterStep) cancel = true;
    };
    const GeneratedMap map = GenerateMap(WithTrash(200), 5, options);
    EXPECT_TRUE(map.cancelled);
    EXPECT_TRUE(map.planets.empty());
    // Equality shows that no further step was reported after the one that set the flag.
    EXPECT_EQ(steps, cancelAfterStep);
  }
  // After the last step the map is whole.
  std::atomic<bool> cancel{false};
  int steps = 0;
  GenerateOptions options;
  options.cancel = &cancel;
  options.afterShuffleStep = [&] {
    if (++steps == 3) cancel = true;
  };
  const GeneratedMap map = GenerateMap(WithTrash(200), 5, options);
  // The flag is true by now, yet the map is not marked cancelled: the field tells whether planets
  // were given up, not what the flag holds.
  EXPECT_FALSE(map.cancelled);
  EXPECT_EQ(map.planets.size(), 12u * 211);
}

// An error in a progress call ends the generation with that error, once the workers have
// stopped.
TEST(GenerateMapTest, AnErrorInAProgressCallStopsTheWorkersAndComesOut) {
  GenerateOptions options;
  options.threads = 3;
  options.onClusterDone = [] { throw std::runtime_error("from the view"); };
  // EXPECT_THROW checks only the type, so the inner catch compares the text and throws the same
  // error on. If nothing is thrown, the outer check fails.
  EXPECT_THROW(
      {
        try {
          GenerateMap(WithTrash(2000), 1, options);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "from the view");
          throw;
        }
      },
      std::runtime_error);
}

// Pairs sit about the points at a quarter and three quarters of the size, then the middle and the
// origin, moved by Kc times Rc. For size 300, 0.7 * 25 = 17.5 about (75, 75) gives (92.5, 57.5)
// and (57.5, 92.5).
TEST(ClusterCentresTest, SixPairsAboutTheirPoints) {
  struct {
    double size, rc, kc;
    std::vector<Centre> expected;
  } cases[] = {
      {300,
       25,
       0.7,
       {{92.5, 57.5},
        {57.5, 92.5},
        {207.5, 57.5},
        {242.5, 92.5},
        {242.5, 207.5},
        {207.5, 242.5},
        {92.5, 242.5},
        {57.5, 207.5},
        {167.5, 150},
        {132.5, 150},
        {17.5, 0},
        {-17.5, 0}}},
      {100,
       20,
       0,
       {{25, 25},
        {25, 25},
        {75, 25},
        {75, 25},
        {75, 75},
        {75, 75},
        {25, 75},
        {25, 75},
        {50, 50},
        {50, 50},
        {0, 0},
        {0, 0}}},
  };
  for (const auto& c : cases) {
    const auto centres = ClusterCentres(c.size, c.rc, c.kc);
    for (int race = 0; race < kRaces; ++race) {
      EXPECT_EQ(centres[race].x, c.expected[race].x) << race;
      EXPECT_EQ(centres[race].y, c.expected[race].y) << race;
      // Negative zero equals zero, so the comparisons above would let it through; the sign bit
      // tells them apart.
      EXPECT_FALSE(std::signbit(centres[race].x) && centres[race].x == 0) << race;
    }
  }
}

TEST(PlannedPlanetsTest, TwelveTimesThePositiveCounts) {
  EXPECT_EQ(PlannedPlanets(Settings{}), 192);
  // The negative count adds nothing, and the counts not named here keep their defaults, 8
  // together. The sum 2147483655 no longer fits 32 bits, so the total must be worked out in 64.
  EXPECT_EQ(PlannedPlanets({.CountHW = -5, .CountDW = 0, .CountT = 2147483647}),
            12 * (std::int64_t{2147483647} + 1 + 2 + 3 + 2));
}

}  // namespace
}  // namespace quarnel
