/*
 * Checks the cluster generator by reading back the lines it writes. Scripted draws pin exact bytes
 * and the order of draws, while seeded random runs are measured against rules restated here
 * instead of taken from the generator. The log of ScriptedRandom, an "i" for an integer draw and
 * an "r" for a real one, links a line to the placement attempts behind it. Further tests hold the
 * indexed search against the scan and follow the callback and the cancel flag.
 */
#include "mapgen/cluster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapgen/placement.h"
#include "mapgen/random.h"
#include "report/lines.h"
#include "testing/scripted_random.h"
#include "testing/test_scale.h"
#include "text/text.h"

namespace quarnel {
namespace {

using testing::ScriptedRandom;

// Two pi: an angle in radians divided by this is the fraction of a turn that a scripted real draw
// has to supply.
constexpr double kFullTurn = 6.283185307179586;

// The name is the fourth word, so "HW-0123-45" gives "HW". A line without a fourth word gives an
// empty prefix, and a name without a dash comes back whole.
std::string Prefix(std::string_view line) {
  const std::string name = GetWord(Blanks(), line, 4).value_or("");
  return name.substr(0, name.find('-'));
}

// Words are counted from 1, so the word count is also the index of the last word, which is where
// the owner tag stands.
std::string LastWord(std::string_view line) {
  return GetWord(Blanks(), line, WordCount(Blanks(), line)).value_or("");
}

// The words of the line from the fifth (size) to the thirteenth (L).
std::string Values(const std::string& line) {
  std::string out;
  for (int n = 5; n <= 13; ++n) {
    if (n > 5) out += ' ';
    // A missing word leaves a "?" in its place, so a short line fails the comparison instead of
    // passing as a shorter list of values.
    out += GetWord(Blanks(), line, n).value_or("?");
  }
  return out;
}

// The integer draws are offsets from the low bounds: 23 and 35 become 123 and 45, written 0123-45.
// The Super planet lies at 92.5 + 21 cos 0.5 = 110.93 and 57.5 + 21 sin 0.5 = 67.57, and its
// resources are 0.1 + 0.5 * 2.9 = 1.55.
TEST(ClusterTest, ScriptedClusterWritesTheExpectedLines) {
  ScriptedRandom source;
  // The home world's name; the Super planet's name.
  source.Ints({23, 35, 9898, 88});
  // The Super planet: angle 0.5, radius 21 in [20, 21.875), size 2000, resources 1.55.
  source.Reals({0.5 / kFullTurn, 1 / 1.875, 0.5, 0.5});
  PackedLines list;
  ASSERT_TRUE(GenerateCluster(source, "Race001", 1, 92.5, 57.5, 25, {1, 0, 1, 0, 0, 0, 0}, &list));
  const PackedLines expected = {
      "1 92.50 57.50 HW-0123-45 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00 "
      "<\\Race001\\>",
      "2 110.93 67.57 S-9998-98 2000.00 0.00 0.00 1.55 Drive 0.00 0.00 0.00 0.00 "
      "<\\Uninhabited\\>",
  };
  EXPECT_EQ(list, expected);
  // Placement, then size and resources, then the two numbers of the name.
  EXPECT_EQ(source.log(), "iirrrrii");
  // The upper ends are exclusive, so the bounds are the widths 9999 - 100 = 9899 and 99 - 10 = 89.
  // The largest numbers a name can hold are therefore 9998 and 98.
  EXPECT_EQ(source.bounds(), (std::vector<std::uint64_t>{9899, 89, 9899, 89}));
}

// When both kinds of world are asked for, the first daughter world comes straight after the first
// home world and the remaining home worlds follow it. That is why two of each read HW, DW, HW, DW
// and not HW, HW, DW, DW.
TEST(ClusterTest, LinesComeInKindOrderNumberedFromStart) {
  const std::string hw = "1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00";
  const std::string dw = "500.00 500.00 500.00 10.00 Drive 0.00 0.00 0.00 500.00";
  struct {
    std::int32_t hw, dw, s, b, n, r, t;
    std::int32_t start;
    std::vector<std::string> kinds;
  } cases[] = {
      {0, 3, 0, 0, 0, 0, 0, 1, {"DW", "DW", "DW"}},
      {2, 2, 0, 0, 0, 0, 0, 1, {"HW", "DW", "HW", "DW"}},
      {1,
       0,
       1,
       2,
       3,
       2,
       5,
       1,
       {"HW", "S", "B", "B", "N", "N", "N", "R", "R", "T", "T", "T", "T", "T"}},
      {1,
       2,
       1,
       2,
       3,
       2,
       5,
       1,
       {"HW", "DW", "DW", "S", "B", "B", "N", "N", "N", "R", "R", "T", "T", "T", "T", "T"}},
      {3, -2, -1, 0, -7, 1, 0, 1, {"HW", "HW", "HW", "R"}},
      {0, 1, 0, 0, 0, 0, 2, 0, {"DW", "T", "T"}},
      {1, 1, 0, 0, 0, 0, 0, -5, {"HW", "DW"}},
      {1, 1, 0, 1, 0, 0, 0, 101, {"HW", "DW", "B"}},
  };
  // One engine runs on through the cases, so adding or reordering a case changes the draws of
  // those after it. The checks below hold for any draws.
  EngineRandom engine(2024);
  for (const auto& c : cases) {
    const std::string label = "HW " + std::to_string(c.hw) + " DW " + std::to_string(c.dw) +
                              " start " + std::to_string(c.start);
    // The stale line must be gone afterwards, or the size check below would count one line too
    // many.
    PackedLines list = {"left over"};
    ASSERT_TRUE(GenerateCluster(engine, "Race007", c.start, 92.5, 57.5, 25,
                                {c.hw, c.dw, c.s, c.b, c.n, c.r, c.t}, &list))
        << label;
    ASSERT_EQ(list.size(), c.kinds.size()) << label;
    // Starts of 0 and -5 are both raised to 1, while 101 is kept.
    const std::int32_t first = c.start < 1 ? 1 : c.start;
    // The first world stands on the cluster's centre whether it is a home or a daughter world.
    EXPECT_EQ(GetWord(Blanks(), list[0], 2), "92.50") << label;
    EXPECT_EQ(GetWord(Blanks(), list[0], 3), "57.50") << label;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string line(list[i]);
      EXPECT_EQ(GetWordInt(Blanks(), line, 1), first + static_cast<std::int32_t>(i)) << label;
      EXPECT_EQ(Prefix(line), c.kinds[i]) << label << ": " << line;
      const bool world = c.kinds[i] == "HW" || c.kinds[i] == "DW";
      EXPECT_EQ(LastWord(line), world ? "<\\Race007\\>" : "<\\Uninhabited\\>") << label;
      if (c.kinds[i] == "HW") {
        EXPECT_EQ(Values(line), hw) << label;
      }
      if (c.kinds[i] == "DW") {
        EXPECT_EQ(Values(line), dw) << label;
      }
    }
  }
}

// Both spacings are rc / 5 with a floor, 10 for worlds and 5 for planets. A size of 49.95 gives
// 9.99, which the world floor lifts to 10 and the planet spacing keeps; at 60 both are 12.
TEST(ClusterTest, SpacingsFollowTheClusterSize) {
  struct {
    double rc, world, planet;
  } cases[] = {{20, 10, 5}, {25, 10, 5}, {30, 10, 6}, {60, 12, 12}, {49.95, 10, 9.99}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(WorldSpacingFor(c.rc), c.world) << c.rc;
    EXPECT_DOUBLE_EQ(PlanetSpacingFor(c.rc), c.planet) << c.rc;
  }
}

// A NaN compares false with the minimum and infinity is above it, so both need the generator's
// separate finiteness test to be refused.
TEST(ClusterTest, RefusedCallsDrawNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct {
    double rc;
    std::int32_t hw, dw;
  } cases[] = {{19.99, 1, 2}, {0, 1, 2},    {-30, 1, 0}, {25, 0, 0},
               {25, -1, -3},  {kNaN, 1, 2}, {kInf, 1, 2}};
  for (const auto& c : cases) {
    ScriptedRandom source;  // any draw fails the test
    // Starting with a line in the list shows that a refused call still empties it.
    PackedLines list = {"1 0.00 0.00 HW-0100-10 <\\Race001\\>"};
    EXPECT_FALSE(
        GenerateCluster(source, "Race001", 1, 10, 10, c.rc, {c.hw, c.dw, 1, 2, 3, 2, 5}, &list))
        << c.rc << " HW " << c.hw << " DW " << c.dw;
    EXPECT_TRUE(list.empty()) << c.rc;
  }
  ScriptedRandom source;
  // The counts and size are valid here, so the null list alone is the cause of the refusal.
  EXPECT_FALSE(GenerateCluster(source, "Race001", 1, 10, 10, 25, {1, 2, 1, 2, 3, 2, 5}, nullptr));
}

// The draws 900 and 5 become 1000 and 15, which need no padding, while 0 and 0 give the lowest
// name, 0100-10.
TEST(MakePlanetNameTest, JoinsPrefixAndTwoPaddedNumbers) {
  struct {
    std::uint64_t a, b;
    const char* prefix;
    const char* expected;
  } cases[] = {
      {0, 0, "HW", "HW-0100-10"}, {9898, 88, "T", "T-9998-98"}, {900, 5, "R", "R-1000-15"}};
  for (const auto& c : cases) {
    ScriptedRandom source;
    source.Ints({c.a, c.b});
    EXPECT_EQ(MakePlanetName(source, c.prefix), c.expected) << c.expected;
    EXPECT_EQ(source.int_draws(), 2);
  }
}

// The band of radii and the ranges of size and resources of one kind.
struct KindRule {
  double rmin, rmax;
  double size_lo, size_hi, res_lo, res_hi;
  bool world;
};

// The figures are written out again so that a change to the generator's own table shows up as a
// failure; a deliberate change has to be made in both places. Any other prefix falls through to
// the T rule, which is sound because the caller has already matched the name against the known
// prefixes. The world bands do not hold for the first world, which is at the centre.
KindRule RuleFor(const std::string& prefix, double rc) {
  if (prefix == "HW") return {rc / 4, rc / 2, 1000, 1000, 10, 10, true};
  if (prefix == "DW") return {rc / 4, rc / 2, 500, 500, 10, 10, true};
  if (prefix == "S") return {rc * 4 / 5, rc * 7 / 8, 1500, 2500, 0.1, 3, false};
  if (prefix == "B") return {rc * 2 / 3, rc * 4 / 5, 1000, 2000, 1, 10, false};
  if (prefix == "N") return {1, rc * 2 / 3, 1, 1000, 1, 10, false};
  if (prefix == "R") return {1, rc / 2, 1, 500, 5, 25, false};
  return {0, rc * 7 / 8, 0, 10, 0.1, 1, false};
}

// The number of placement attempts of each planet, read from the draw log: each planet's
// draws end with the two integers of its name, and an uninhabited planet draws size and
// resources after its attempts.
std::vector<int> AttemptsPerPlanet(const std::string& log, const std::vector<bool>& world) {
  // An attempt takes two reals, an angle and a radius. For a home world followed by a Super
  // planet, "iirrrrrrii" gives 0 for the first; the second has 6 reals, less 2 for size and
  // resources, so 2 attempts.
  std::vector<int> attempts;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < world.size(); ++i) {
    const std::size_t names = log.find("ii", pos);
    // Stopping early leaves fewer entries than planets, which the caller detects by comparing the
    // sizes.
    if (names == std::string::npos) break;
    const int reals = static_cast<int>(names - pos) - (world[i] ? 0 : 2);
    // An odd number of reals cannot be whole attempts; the -1 then fails the caller's range check.
    attempts.push_back(reals % 2 == 0 ? reals / 2 : -1);
    pos = names + 2;
  }
  return attempts;
}

TEST(ClusterTest, RandomClustersKeepBandsRangesNamesAndSpacing) {
  // Two-decimal rounding moves a written position by at most this much.
  const double kRounding = 0.005 * std::sqrt(2.0) + 1e-9;
  const std::regex name_pattern("(HW|DW|S|B|N|R|T)-([0-9]{4})-([0-9]{2})");
  std::mt19937_64 params(77);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(params); };
  bool negative_y_seen = false;
  int crowded_placements = 0;
  std::int64_t unspaced_placements = 0;

  const int runs = quarnel::testing::ScaledOneThread(300, 300, 60);
  for (int run = 0; run < runs; ++run) {
    const double rc = pick(2000, 8000) / 100.0;
    const double cx = pick(-5000, 50000) / 100.0;
    // With the centre on y = 0 in every fifth run, planets readily fall at negative y, which the
    // test requires to have been seen at its end.
    const double cy = run % 5 == 0 ? 0 : pick(-5000, 50000) / 100.0;
    std::int32_t counts[7];
    for (auto& n : counts) n = pick(-1, 6);
    // Counts without any world would be refused, so such a run gets one to three worlds, of the
    // home kind when run is even and of the daughter kind when it is odd.
    if (counts[0] <= 0 && counts[1] <= 0) counts[run % 2] = 1 + run % 3;
    const std::string label = "run " + std::to_string(run) + " rc " + std::to_string(rc);

    ScriptedRandom source;
    // Nothing is scripted here: the draws come from a seeded engine but are still logged, which
    // the attempt count below depends on.
    source.FallBackToEngine(1000 + run);
    PackedLines list;
    RaceOutcome outcome;
    ClusterOptions options;
    options.outcome = &outcome;
    ASSERT_TRUE(GenerateCluster(
        source, "Race003", 1, cx, cy, rc,
        {counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6]}, &list,
        options))
        << label;
    std::size_t total = 0;
    // A count of -1 must add nothing, as in the generator, rather than take a line away from the
    // total.
    for (auto n : counts) total += n > 0 ? n : 0;
    ASSERT_EQ(list.size(), total) << label;

    std::vector<PlanetFields> planets(list.size());
    std::vector<std::string> prefixes(list.size());
    std::vector<bool> world(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      ASSERT_TRUE(ParsePlanetLine(list[i], &planets[i])) << list[i];
      const PlanetFields& p = planets[i];
      std::smatch m;
      ASSERT_TRUE(std::regex_match(p.name, m, name_pattern)) << p.name;
      prefixes[i] = m[1];
      const int a = std::stoi(m[2]), b = std::stoi(m[3]);
      EXPECT_TRUE(a >= 100 && a <= 9998 && b >= 10 && b <= 98) << p.name;
      const KindRule rule = RuleFor(prefixes[i], rc);
      world[i] = rule.world;
      EXPECT_EQ(p.number, static_cast<std::int32_t>(i) + 1) << list[i];
      // Values are written with two decimals, so one drawn close to a limit may read back up to
      // 0.005 beyond it.
      EXPECT_GE(p.size, rule.size_lo - 0.005) << list[i];
      EXPECT_LE(p.size, rule.size_hi + 0.005) << list[i];
      EXPECT_GE(p.resources, rule.res_lo - 0.005) << list[i];
      EXPECT_LE(p.resources, rule.res_hi + 0.005) << list[i];
      EXPECT_EQ(p.production, "Drive") << list[i];
      EXPECT_EQ(p.capital + p.materials + p.colonists, 0) << list[i];
      // Exact equality is sound because the possible values of L are 1000, 500 and 0, which
      // survive both the arithmetic and the two decimals unchanged.
      EXPECT_EQ(p.l, 0.75 * p.industry + 0.25 * p.population) << list[i];
      if (!rule.world) {
        EXPECT_EQ(p.population + p.industry, 0) << list[i];
      }
      EXPECT_EQ(LastWord(list[i]), rule.world ? "<\\Race003\\>" : "<\\Uninhabited\\>");
      // The plain distance serves here, because positions are written as placed around the centre
      // and not wrapped into a period. The spacing check further down needs SpacingDistance
      // instead.
      const double r = std::hypot(p.x - cx, p.y - cy);
      if (i == 0) {
        EXPECT_LE(r, kRounding) << label << ": " << list[i];
      } else {
        EXPECT_GE(r, rule.rmin - kRounding) << label << ": " << list[i];
        EXPECT_LE(r, rule.rmax + kRounding) << label << ": " << list[i];
      }
      negative_y_seen |= p.y < 0;
    }

    const std::vector<int> attempts = AttemptsPerPlanet(source.log(), world);
    ASSERT_EQ(attempts.size(), list.size()) << label;
    // The log has to end with the last name's two integers, so nothing is drawn once the last
    // planet is named.
    ASSERT_EQ(source.log().size(), source.log().rfind("ii") + 2) << label;
    EXPECT_EQ(attempts[0], 0) << label;
    const double world_spacing = std::max(rc / 5, 10.0);
    const double planet_spacing = std::max(rc / 5, 5.0);
    // The figures of the outcome, from the log: the attempts it drew, and among the
    // placements that took all 501 those whose last attempt failed too.
    std::int64_t drawn = 0, all_attempts = 0;
    for (int a : attempts) {
      drawn += a;
      all_attempts += a == 501;
    }
    EXPECT_EQ(outcome.planets, static_cast<std::int64_t>(list.size())) << label;
    EXPECT_EQ(outcome.attempts, drawn) << label;
    EXPECT_LE(outcome.unspaced, all_attempts) << label;
    unspaced_placements += outcome.unspaced;
    for (std::size_t i = 1; i < list.size(); ++i) {
      ASSERT_GE(attempts[i], 1) << label << ": " << list[i];
      ASSERT_LE(attempts[i], 501) << label << ": " << list[i];
      // A planet that took all 501 attempts keeps its last position even if that one failed, so
      // its spacing is not promised and cannot be checked.
      if (attempts[i] == 501) {
        ++crowded_placements;
        continue;
      }
      // The planet being placed decides the threshold, even against worlds: at rc 40 a world keeps
      // 10 from earlier worlds, while a later planet keeps 8 from everything before it.
      const double spacing = world[i] ? world_spacing : planet_spacing;
      // Looking at earlier lines is enough, as a planet is spaced from those already in the list
      // when it is placed.
      for (std::size_t j = 0; j < i; ++j) {
        // One kRounding suffices for two positions: the earlier one was already read back from its
        // line when the test was made, so only the new one moved in being written.
        EXPECT_GE(SpacingDistance(rc, planets[i].x, planets[i].y, planets[j].x, planets[j].y),
                  spacing - kRounding)
            << label << ": " << list[i] << " / " << list[j];
      }
    }
  }
  EXPECT_TRUE(negative_y_seen);
  EXPECT_GT(crowded_placements, 0);  // the exemption was exercised, not assumed
  EXPECT_GT(unspaced_placements, 0);
}

// The same draws give the same cluster, byte for byte, with the same attempts, whether the
// spacing tests scan the lines or use the index and the table of covered cells: crowded and
// sparse clusters, the smallest and large cluster sizes, negative coordinates, centres
// beyond 1001 periods (WrapCoord cannot bring them into the period) and not a number, every
// mix of home and daughter worlds, negative counts; whole, and stopped by the cancel flag.
TEST(ClusterTest, IndexedAndScanningSpacingGiveTheSameCluster) {
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  struct {
    double rc, cx, cy;
    std::int32_t counts[7];
  } cases[] = {
      {25, 92.5, 57.5, {1, 2, 1, 2, 3, 2, 5}},     {25, 92.5, 57.5, {1, 2, 1, 2, 3, 2, 150}},
      {20, -17.5, 0, {1, 2, 1, 2, 3, 2, 100}},     {20, 75000, 75000, {1, 2, 1, 2, 3, 2, 60}},
      {25, -30000, 26000, {2, 2, 3, 3, 3, 3, 40}}, {1000, 225, 225, {1, 2, 10, 10, 10, 10, 80}},
      {60.5, 0, 0, {0, 3, 0, 0, 50, 50, 0}},       {25, 150, 150, {5, 10, -3, 0, 2, -1, 30}},
      {20, 1e300, -1e300, {1, 1, 1, 1, 1, 1, 5}},  {25, kNan, 10, {1, 2, 1, 2, 3, 2, 20}},
      {33.33, 12.25, -5, {40, 40, 0, 0, 0, 0, 0}}, {20, 20020, 20020, {1, 2, 1, 2, 3, 2, 80}},
  };
  const std::uint64_t seeds = quarnel::testing::Scaled(5, 1);
  for (const auto& c : cases) {
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
      // Each seed whole, and stopped by the cancel flag after a few planets.
      for (const std::size_t stopAfter : {std::size_t{0}, std::size_t{6 + seed}}) {
        PackedLines lists[2];
        std::int32_t after[2];
        RaceOutcome outcomes[2];
        bool made[2];
        const SpacingSearch searches[2] = {SpacingSearch::kIndexed, SpacingSearch::kScan};
        for (int i = 0; i < 2; ++i) {
          // The indexed search reads the engine's outputs in blocks, in either form.
          EngineRandom engine(seed, seed % 2 == 0 ? Mt64::Refill::kAvx2 : Mt64::Refill::kPortable);
          std::atomic<bool> cancel{false};
          ClusterOptions options;
          options.search = searches[i];
          options.outcome = &outcomes[i];
          options.cancel = &cancel;
          options.afterPlanet = [&, i] {
            // The generator reads the flag after this callback, so the stop takes effect at the
            // very planet that raised it.
            if (lists[i].size() == stopAfter) cancel = true;
          };
          made[i] = GenerateCluster(engine, "Race007", 1, c.cx, c.cy, c.rc,
                                    {c.counts[0], c.counts[1], c.counts[2], c.counts[3],
                                     c.counts[4], c.counts[5], c.counts[6]},
                                    &lists[i], options);
          after[i] = RandomInt(engine, 0, 1000000000);  // the same number of draws was taken
        }
        const std::string label = "rc " + std::to_string(c.rc) + " centre " +
                                  std::to_string(c.cx) + ", " + std::to_string(c.cy) + " seed " +
                                  std::to_string(seed) + " stop " + std::to_string(stopAfter);
        std::size_t planets = 0;
        for (const std::int32_t count : c.counts) planets += std::max(count, 0);
        // A stop equal to the number of planets still gives false: in the case of 11 planets, a
        // stop at 11 raises the flag after the last one, and the finished list is discarded.
        EXPECT_EQ(made[0], stopAfter == 0 || stopAfter > planets) << label;
        EXPECT_EQ(made[1], made[0]) << label;
        ASSERT_EQ(lists[0], lists[1]) << label;
        // Stopped runs leave two empty lists, which agree trivially; for them this draw and the
        // outcome figures are what compare the two searches.
        EXPECT_EQ(after[0], after[1]) << label;
        EXPECT_EQ(outcomes[0].planets, outcomes[1].planets) << label;
        EXPECT_EQ(outcomes[0].attempts, outcomes[1].attempts) << label;
        EXPECT_EQ(outcomes[0].unspaced, outcomes[1].unspaced) << label;
      }
    }
  }
}

// The counts add up to 16, and each call must already find the new line in the list, so the sizes
// seen run from 1 to 16.
TEST(ClusterTest, CallsBackAfterEachPlanet) {
  EngineRandom engine(5);
  PackedLines list;
  std::vector<std::size_t> sizes;
  ClusterOptions options;
  options.afterPlanet = [&] { sizes.push_back(list.size()); };
  ASSERT_TRUE(
      GenerateCluster(engine, "Race001", 1, 92.5, 57.5, 25, {1, 2, 1, 2, 3, 2, 5}, &list, options));
  std::vector<std::size_t> expected(16);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i + 1;
  EXPECT_EQ(sizes, expected);
}

// A cancel flag raised after a planet stops the cluster there: no further draw, an empty
// list, false.
TEST(ClusterTest, StopsAfterThePlanetThatSawTheCancelFlag) {
  // These stop at different points of the generator: 1 after the home world at the centre, 2 after
  // the first daughter world, and 9 after the last Normal planet, inside the loop over the
  // uninhabited kinds.
  for (const std::size_t stopAfter : {std::size_t{1}, std::size_t{2}, std::size_t{9}}) {
    ScriptedRandom source;
    source.FallBackToEngine(8);
    std::atomic<bool> cancel{false};
    PackedLines list;
    RaceOutcome outcome;
    ClusterOptions options;
    options.cancel = &cancel;
    options.outcome = &outcome;
    options.afterPlanet = [&] {
      if (list.size() == stopAfter) cancel = true;
    };
    EXPECT_FALSE(GenerateCluster(source, "Race001", 1, 92.5, 57.5, 25, {1, 2, 1, 2, 3, 2, 5}, &list,
                                 options))
        << stopAfter;
    EXPECT_TRUE(list.empty()) << stopAfter;
    // The outcome is filled in for a stopped call too, and counts the planets made before the list
    // was cleared.
    EXPECT_EQ(outcome.planets, static_cast<std::int64_t>(stopAfter));
    // Each planet's draws end with the two of its name.
    EXPECT_TRUE(source.log().ends_with("ii")) << stopAfter;
    // A name takes two integer draws, so any more than this would mean that another planet had
    // been named after the flag was raised.
    EXPECT_EQ(static_cast<std::size_t>(source.int_draws()), 2 * stopAfter);
  }
}

}  // namespace
}  // namespace quarnel
