#include "analysis/analysis.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/figures_text.h"
#include "mapgen/map.h"
#include "settings/settings.h"
#include "testing/map_builder.h"
#include "testing/test_scale.h"
#include "text/text.h"

namespace quarnel {
namespace {

using testing::AddPlanet;

const RaceFigures& Race(const MapFigures& f, int race) { return f.races[race - 1]; }

// Both absent, or both present and equal but for the last bits of rounding.
void ExpectNear(const std::optional<double>& actual, const std::optional<double>& expected) {
  ASSERT_EQ(actual.has_value(), expected.has_value());
  if (expected) {
    EXPECT_NEAR(*actual, *expected, 1e-12 * std::max(1.0, std::fabs(*expected)));
  }
}

TEST(AnalysisTest, HomesAndTheDistancesBetweenThem) {
  Map map;
  map.size = 200;
  AddPlanet(map, 1, "DW-0100-11", 50, 50);  // before the home world: the home is still the HW
  AddPlanet(map, 1, "HW-0100-10", 0, 0);
  AddPlanet(map, 1, "HW-0100-12", 1, 1);  // a second home world: the first one is the home
  AddPlanet(map, 2, "HW-0100-20", 3, 4);
  AddPlanet(map, 3, "HW-0100-30", 10, 0);
  AddPlanet(map, 4, "DW-0100-40", 10, 8);  // no home world: the first daughter world
  AddPlanet(map, 4, "DW-0100-41", 90, 90);
  AddPlanet(map, 5, "HW-0100-50", 100, 100);
  AddPlanet(map, 6, "HW-0100-60", 100, 110);
  AddPlanet(map, 7, "HW-0100-70", 110, 100);  // as near to Race005 as Race006 is
  AddPlanet(map, 8, "S-0100-80", 120, 120);   // owns no world: no home

  const auto homes = FindHomes(map);
  EXPECT_EQ(homes[0], 1u);
  EXPECT_EQ(homes[3], 5u);
  EXPECT_FALSE(homes[7]);

  const MapFigures f = ComputeFigures(map, 25);
  const struct {
    int race;
    std::optional<double> partner;
    std::optional<double> nearest;
    int nearestRace;
    std::optional<double> rival;  // the nearest home that is not the partner's
    int rivalRace;
  } cases[] = {
      {1, 5, 5, 2, 10, 3},
      {2, 5, 5, 1, std::sqrt(65.0), 3},  // Race003 and Race004 both sqrt(65) away
      {3, 8, 8, 4, std::sqrt(65.0), 2},  // Race002 is sqrt(65) away, Race004 8
      {4, 8, 8, 3, std::sqrt(65.0), 2},
      {5, 10, 10, 6, 10, 7},  // Race006 and Race007 both 10 away: the lower number
      {6, 10, 10, 5, std::sqrt(200.0), 7},
      {7, std::nullopt, 10, 5, 10, 5},  // Race008 has no home
      {8, std::nullopt, std::nullopt, 0, std::nullopt, 0},
      {12, std::nullopt, std::nullopt, 0, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.race);
    ExpectNear(Race(f, c.race).partnerDistance, c.partner);
    ExpectNear(Race(f, c.race).nearestHomeDistance, c.nearest);
    EXPECT_EQ(Race(f, c.race).nearestHomeRace, c.nearestRace);
    ExpectNear(Race(f, c.race).nearestRivalDistance, c.rival);
    EXPECT_EQ(Race(f, c.race).nearestRivalRace, c.rivalRace);
  }
  EXPECT_EQ(PairPartner(1), 2);
  EXPECT_EQ(PairPartner(2), 1);
  EXPECT_EQ(PairPartner(11), 12);
  EXPECT_EQ(PairPartner(12), 11);
}

// Race001 at (0, 0), its partner Race002 at (100, 0), Race003 at (0, -40); R = 25.
Map PlanetsAroundHomes() {
  Map map;
  map.size = 100;
  AddPlanet(map, 1, "HW-0100-10", 0, 0);
  AddPlanet(map, 2, "HW-0100-20", 100, 0);
  AddPlanet(map, 3, "HW-0100-30", 0, -40);
  AddPlanet(map, 2, "DW-0100-21", 1, 1);             // owned: never counted
  AddPlanet(map, 0, "S-0100-01", 25, 0, 2000, 1.5);  // exactly at R
  AddPlanet(map, 0, "B-0100-02", 15, 20, 1500, 5);   // 15² + 20² = 25²: exactly at R
  AddPlanet(map, 0, "N-0100-03", 25.01, 0, 900, 9);  // just beyond R
  AddPlanet(map, 0, "T-0100-04", 10, 0, 2, 0.5);
  AddPlanet(map, 0, "Q-0100-05", 0, 5, 7, 0.25);    // an unknown prefix
  AddPlanet(map, 0, "T-0100-06", 0, -20, 3, 0.25);  // as near to Race003: contested by neither
  AddPlanet(map, 0, "R-0100-07", 0, -22, 100, 20);  // nearer to Race003: contested for Race001
  return map;
}

TEST(AnalysisTest, UninhabitedPlanetsWithinRadiusIncludeThoseExactlyAtIt) {
  const MapFigures f = ComputeFigures(PlanetsAroundHomes(), 25);
  const RaceFigures& r1 = Race(f, 1);
  EXPECT_EQ(r1.uninhabited, 6);
  EXPECT_EQ(r1.super, 1);
  EXPECT_EQ(r1.big, 1);
  EXPECT_EQ(r1.normal, 0);
  EXPECT_EQ(r1.rich, 1);
  EXPECT_EQ(r1.trash, 2);
  EXPECT_EQ(r1.other, 1);
  EXPECT_EQ(r1.totalSize, 2000 + 1500 + 2 + 7 + 3 + 100);
  EXPECT_EQ(r1.totalResources, 1.5 + 5 + 0.5 + 0.25 + 0.25 + 20);
  EXPECT_EQ(r1.contested, 1);

  const RaceFigures& r2 = Race(f, 2);
  EXPECT_EQ(r2.uninhabited, 0);
  EXPECT_EQ(r2.totalSize, 0);

  const RaceFigures& r3 = Race(f, 3);
  EXPECT_EQ(r3.uninhabited, 2);
  EXPECT_EQ(r3.trash, 1);
  EXPECT_EQ(r3.rich, 1);
  EXPECT_EQ(r3.contested, 0);  // the tie is not contested, the other planet is its own

  // Credited: the nearest home's when within R, the tie at (0, -20) split in halves; the
  // planet just beyond R goes to nobody.
  const struct {
    int race;
    double planets, size, resources, value;
  } credited[] = {
      {1, 4.5, 2000 + 1500 + 2 + 7 + 1.5, 1.5 + 5 + 0.5 + 0.25 + 0.125,
       3000 + 7500 + 1 + 1.75 + 0.375},
      {2, 0, 0, 0, 0},
      {3, 1.5, 1.5 + 100, 0.125 + 20, 0.375 + 2000},
  };
  for (const auto& c : credited) {
    SCOPED_TRACE(c.race);
    EXPECT_EQ(Race(f, c.race).creditedPlanets, c.planets);
    EXPECT_EQ(Race(f, c.race).creditedSize, c.size);
    EXPECT_EQ(Race(f, c.race).creditedResources, c.resources);
    EXPECT_EQ(Race(f, c.race).creditedValue, c.value);
  }
  EXPECT_FALSE(FigureValue(Race(f, 4), Figure::kCreditedValue));

  // A race without a home has no figures within R at all.
  EXPECT_FALSE(Race(f, 4).home);
  EXPECT_FALSE(FigureValue(Race(f, 4), Figure::kUninhabited));
  EXPECT_EQ(FigureValue(Race(f, 2), Figure::kUninhabited), 0.0);

  // A smaller radius leaves out the planets at 25.
  const MapFigures small = ComputeFigures(PlanetsAroundHomes(), 24.99);
  EXPECT_EQ(Race(small, 1).uninhabited, 4);
  EXPECT_EQ(Race(small, 1).super, 0);
  EXPECT_EQ(Race(small, 1).big, 0);
}

TEST(AnalysisTest, SpreadsWorstValuesAndTheBalanceScore) {
  const MapFigures f = ComputeFigures(PlanetsAroundHomes(), 25);
  // Nearest other home: Race001 40 (Race003), Race002 100 (Race001), Race003 40 (Race001).
  const FigureSpread* nearest = SpreadOf(f, Figure::kNearestHomeDistance);
  ASSERT_NE(nearest, nullptr);
  EXPECT_EQ(nearest->races, 3);
  EXPECT_EQ(nearest->lowestRace, 1);
  EXPECT_EQ(nearest->lowest, 40);
  EXPECT_EQ(nearest->highestRace, 2);
  EXPECT_EQ(nearest->highest, 100);
  EXPECT_EQ(nearest->spread, 60);
  EXPECT_DOUBLE_EQ(*nearest->share, 1.0);
  EXPECT_TRUE(IsWorst(f, 1, Figure::kNearestHomeDistance));
  EXPECT_TRUE(IsWorst(f, 3, Figure::kNearestHomeDistance));
  EXPECT_FALSE(IsWorst(f, 2, Figure::kNearestHomeDistance));
  // More contested planets are worse.
  EXPECT_TRUE(IsWorst(f, 1, Figure::kContested));
  EXPECT_FALSE(IsWorst(f, 3, Figure::kContested));
  // Equal values for all who have them: nobody is worst.
  const FigureSpread* partner = SpreadOf(f, Figure::kPartnerDistance);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->races, 2);
  EXPECT_EQ(partner->spread, 0);
  EXPECT_FALSE(IsWorst(f, 1, Figure::kPartnerDistance));
  // Nobody knows the placements without spacing of a report read from disk.
  EXPECT_EQ(SpreadOf(f, Figure::kUnspaced), nullptr);

}

// Race001 at (0, 0), its partner Race002 at (100, 0) and Race003 at (0, -40), each with what
// the case puts around it.
TEST(AnalysisTest, BalanceScoreIsTheWorstShortfallAgainstTheBest) {
  struct Uninhabited {
    double x, y, size, resources;
  };
  const struct {
    const char* name;
    int homes;  // Race001 .. Race00<homes>
    std::vector<Uninhabited> planets;
    std::optional<double> byValue, bySize, byResources;
  } cases[] = {
      {"no planet at all", 0, {}, std::nullopt, std::nullopt, std::nullopt},
      {"one home", 1, {{1, 0, 10, 2}}, std::nullopt, std::nullopt, std::nullopt},
      {"nothing credited", 3, {{50, 50, 10, 2}}, std::nullopt, std::nullopt, std::nullopt},
      // Race001 value 20, size 10, resources 2; Race002 value 20, size 20, resources 1.
      {"value alike", 2, {{1, 0, 10, 2}, {99, 0, 20, 1}}, 0.0, 50.0, 50.0},
      // Race003 gets nothing: the worst shortfall is all of it.
      {"one race empty", 3, {{1, 0, 10, 2}, {99, 0, 20, 1}}, 100.0, 100.0, 100.0},
      // Race001 value 20 + 9 = 29 (size 13, resources 5), Race002 20 (20, 1), Race003 10
      // (5, 2).
      {"three races",
       3,
       {{1, 0, 10, 2}, {0, 2, 3, 3}, {99, 0, 20, 1}, {0, -39, 5, 2}},
       100 * (1 - 10 / 29.0),
       100 * (1 - 5 / 20.0),
       100 * (1 - 1 / 5.0)},
  };
  const double homeX[] = {0, 100, 0}, homeY[] = {0, 0, -40};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map map;
    for (int r = 1; r <= c.homes; ++r) AddPlanet(map, r, "HW-1", homeX[r - 1], homeY[r - 1]);
    for (const Uninhabited& u : c.planets) AddPlanet(map, 0, "N-1", u.x, u.y, u.size, u.resources);
    const MapFigures f = ComputeFigures(map, 25);
    EXPECT_EQ(f.scoreBy, ScoreBy::kValue);
    ExpectNear(f.balanceScore, c.byValue);
    ExpectNear(BalanceScore(f, ScoreBy::kValue), c.byValue);
    ExpectNear(BalanceScore(f, ScoreBy::kSize), c.bySize);
    ExpectNear(BalanceScore(f, ScoreBy::kResources), c.byResources);
    const MapFigures bySize = ComputeFigures(map, 25, ScoreBy::kSize);
    EXPECT_EQ(bySize.scoreBy, ScoreBy::kSize);
    ExpectNear(bySize.balanceScore, c.bySize);
  }

  // A number is fairer than none; the lower number the fairer; equal ones are not.
  EXPECT_TRUE(FairerScore(3.0, std::nullopt));
  EXPECT_FALSE(FairerScore(std::nullopt, 3.0));
  EXPECT_FALSE(FairerScore(std::nullopt, std::nullopt));
  EXPECT_TRUE(FairerScore(2.0, 3.0));
  EXPECT_FALSE(FairerScore(3.0, 3.0));
  for (const ScoreBy by : {ScoreBy::kValue, ScoreBy::kSize, ScoreBy::kResources}) {
    EXPECT_EQ(ScoreByOfKey(ScoreByKey(by)), by);
  }
  EXPECT_FALSE(ScoreByOfKey("Value"));
}

// One uninhabited planet among a few homes: what each race is credited with and which races
// find it within R, on the positions as written.
TEST(AnalysisTest, CreditGoesToTheNearestHomesWithinRadiusComparedExactly) {
  struct HomeAt {
    int race;
    double x, y;
  };
  const struct {
    const char* name;
    std::vector<HomeAt> homes;
    double x, y, radius;
    std::vector<double> credit;  // per race of `homes`
    std::vector<int> within;     // per race of `homes`: 1 when within R
  } cases[] = {
      // dx² + dy² = 23.40² + 8.80² = 625.00 exactly; 625.0000000000001 in doubles.
      {"exactly at R", {{1, 74.02, 216.51}}, 50.62, 225.31, 25, {1}, {1}},
      {"a hundredth beyond R", {{1, 74.02, 216.51}}, 50.61, 225.31, 25, {0}, {0}},
      {"R as written: 24.999 is 25.00", {{1, 74.02, 216.51}}, 50.62, 225.31, 24.999, {1}, {1}},
      {"R as written: 24.994 is 24.99", {{1, 74.02, 216.51}}, 50.62, 225.31, 24.994, {0}, {0}},
      {"the planet as written: 50.624 is 50.62", {{1, 74.02, 216.51}}, 50.624, 225.31, 25, {1},
       {1}},
      // Equally near as written; in doubles Race003 looks 3e-14 nearer.
      {"two homes equally near",
       {{1, 79.17, 171.18}, {3, 94.28, 174.67}, {5, 60, 150}},
       84.98,
       180.48,
       25,
       {0.5, 0.5, 0},
       {1, 1, 0}},
      {"three homes equally near",
       {{1, 3, 4}, {2, -4, 3}, {3, 0, -5}},
       0,
       0,
       5,
       {1 / 3.0, 1 / 3.0, 1 / 3.0},
       {1, 1, 1}},
      {"the nearer home takes it whole", {{1, 0, 0}, {2, 10, 0}}, 4.99, 0, 25, {1, 0}, {1, 1}},
      {"the nearest home beyond R: no credit",
       {{1, 0, 0}, {2, 60, 0}},
       30,
       0.01,
       25,
       {0, 0},
       {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map map;
    for (const HomeAt& h : c.homes) AddPlanet(map, h.race, "HW-1", h.x, h.y);
    AddPlanet(map, 0, "S-1", c.x, c.y, 10, 3);
    const MapFigures f = ComputeFigures(map, c.radius);
    for (std::size_t h = 0; h < c.homes.size(); ++h) {
      SCOPED_TRACE(c.homes[h].race);
      const RaceFigures& r = Race(f, c.homes[h].race);
      EXPECT_NEAR(r.creditedPlanets, c.credit[h], 1e-15);
      EXPECT_NEAR(r.creditedSize, 10 * c.credit[h], 1e-14);
      EXPECT_NEAR(r.creditedResources, 3 * c.credit[h], 1e-14);
      EXPECT_NEAR(r.creditedValue, 30 * c.credit[h], 1e-13);
      EXPECT_EQ(r.uninhabited, c.within[h]);
      EXPECT_EQ(r.contested, c.within[h] && c.credit[h] == 0 ? 1 : 0);
    }
  }
}

// A home at the far end of the doubles: its distances and the score stay finite.
TEST(AnalysisTest, FarCoordinatesGiveFiniteDistancesAndScore) {
  Map map;
  AddPlanet(map, 1, "HW-1", 1e308, -1e308);
  AddPlanet(map, 2, "HW-2", -1e308, 1e308);
  AddPlanet(map, 3, "HW-3", 10, 10);
  AddPlanet(map, 0, "S-1", 1e308, -1e308, 1e200, 1e200);  // value beyond the doubles
  AddPlanet(map, 0, "S-2", 10, 11, 5, 2);
  AddPlanet(map, 0, "S-3", 1e308, -1e308 + 1e292, 1, 1);  // far, but not within R
  const MapFigures f = ComputeFigures(map, 25);
  for (int race = 1; race <= 3; ++race) {
    SCOPED_TRACE(race);
    ASSERT_TRUE(Race(f, race).nearestHomeDistance);
    EXPECT_TRUE(std::isfinite(*Race(f, race).nearestHomeDistance));
    EXPECT_TRUE(std::isfinite(Race(f, race).creditedValue));
  }
  EXPECT_EQ(Race(f, 1).partnerDistance, std::numeric_limits<double>::max());  // beyond doubles
  EXPECT_NEAR(*Race(f, 1).nearestRivalDistance, std::sqrt(2.0) * 1e308, 1e293);
  EXPECT_EQ(Race(f, 1).creditedPlanets, 1);
  EXPECT_EQ(Race(f, 1).uninhabited, 1);
  EXPECT_EQ(Race(f, 3).creditedValue, 10);
  ASSERT_TRUE(f.balanceScore);
  EXPECT_TRUE(std::isfinite(*f.balanceScore));
  EXPECT_EQ(f.mapWide.samePositionPairs, 1);
  EXPECT_EQ(f.mapWide.closePairs, 1);
}

// The figures before exact comparisons, in doubles: the reference on maps without ties.
struct FloatingCredit {
  std::array<double, kRaceCount> planets{}, value{};
  std::array<std::int64_t, kRaceCount> within{}, contested{};
};

FloatingCredit CreditInDoubles(const Map& map, double radius) {
  FloatingCredit c;
  const auto homes = FindHomes(map);
  for (const Planet& p : map.planets) {
    if (p.owner != kUninhabitedOwner) continue;
    double d2[kRaceCount];
    double nearest = std::numeric_limits<double>::infinity();
    for (int r = 0; r < kRaceCount; ++r) {
      if (!homes[r]) continue;
      const Planet& h = map.planets[*homes[r]];
      d2[r] = (p.x - h.x) * (p.x - h.x) + (p.y - h.y) * (p.y - h.y);
      nearest = std::min(nearest, d2[r]);
    }
    for (int r = 0; r < kRaceCount; ++r) {
      if (!homes[r] || d2[r] > radius * radius) continue;
      ++c.within[r];
      if (nearest < d2[r]) ++c.contested[r];
    }
    int ties = 0;
    for (int r = 0; r < kRaceCount; ++r) ties += homes[r] && d2[r] == nearest;
    for (int r = 0; r < kRaceCount; ++r) {
      if (!homes[r] || d2[r] != nearest || nearest > radius * radius) continue;
      c.planets[r] += 1.0 / ties;
      c.value[r] += p.size * p.resources / ties;
    }
  }
  return c;
}

TEST(AnalysisTest, ExactFiguresAgreeWithDoublesOnGeneratedMaps) {
  const struct {
    std::int32_t trash;
    double rc;
  } cases[] = {{25, 25}, {400, 25}, {100, 10}};
  for (const auto& c : cases) {
    Settings s;
    s.CountT = c.trash;
    s.Rc = c.rc;
    for (std::uint64_t seed = 1; seed <= quarnel::testing::Scaled<std::uint64_t>(3, 1); ++seed) {
      SCOPED_TRACE(std::to_string(c.trash) + " trash, seed " + std::to_string(seed));
      const Map map = MapFromRun(GenerateMap(s, seed).planets, s.SizeMap, s.Rc);
      const MapFigures f = ComputeFigures(map, s.Rc);
      const FloatingCredit ref = CreditInDoubles(map, s.Rc);
      for (int r = 0; r < kRaceCount; ++r) {
        EXPECT_EQ(f.races[r].uninhabited, ref.within[r]);
        EXPECT_EQ(f.races[r].contested, ref.contested[r]);
        EXPECT_EQ(f.races[r].creditedPlanets, ref.planets[r]);
        EXPECT_NEAR(f.races[r].creditedValue, ref.value[r], 1e-9 * ref.value[r]);
      }
      const PairCounts all = CountPairsByAllPairs(map);
      EXPECT_EQ(f.mapWide.closePairs, all.closer);
      EXPECT_EQ(f.mapWide.samePositionPairs, all.samePosition);
    }
  }
}

// The same map moved far out, where the squared distances between hundredths no longer fit
// 64 bits: the counts and credits come out the same, bit for bit.
TEST(AnalysisTest, FiguresDoNotDependOnHowFarOutTheMapLies) {
  Settings s;
  s.CountT = 300;
  const Map near = MapFromRun(GenerateMap(s, 11).planets, s.SizeMap, s.Rc);
  for (const double offset : {2e7, -3e9}) {
    SCOPED_TRACE(offset);
    Map far = near;
    for (Planet& p : far.planets) {
      p.x += offset;
      p.y -= offset;
    }
    const MapFigures a = ComputeFigures(near, s.Rc), b = ComputeFigures(far, s.Rc);
    for (int r = 0; r < kRaceCount; ++r) {
      SCOPED_TRACE(r + 1);
      EXPECT_GT(a.races[r].uninhabited, 0);
      EXPECT_EQ(a.races[r].uninhabited, b.races[r].uninhabited);
      EXPECT_EQ(a.races[r].trash, b.races[r].trash);
      EXPECT_EQ(a.races[r].contested, b.races[r].contested);
      EXPECT_EQ(a.races[r].totalSize, b.races[r].totalSize);
      EXPECT_EQ(a.races[r].creditedPlanets, b.races[r].creditedPlanets);
      EXPECT_EQ(a.races[r].creditedValue, b.races[r].creditedValue);
    }
    EXPECT_EQ(a.mapWide.closePairs, b.mapWide.closePairs);
    EXPECT_EQ(a.mapWide.samePositionPairs, b.mapWide.samePositionPairs);
  }
}

// Enough planets for the names to be dealt out in several pieces: short names of every
// length, long ones, one of a kind and repeated.
TEST(AnalysisTest, RepeatedNamesOfALargeMapAgreeWithTheTable) {
  Map map;
  const int planets = quarnel::testing::Scaled(150000, 70000);
  for (int i = 0; i < planets; ++i) {
    const int k = i % 5;
    const std::string name = k == 0   ? "T-" + std::to_string(i)          // one of a kind
                             : k == 1 ? "N-" + std::to_string(i % 4099)   // repeated
                             : k == 2 ? std::string(1 + i % 11, 'S')      // 1 .. 11 bytes
                             : k == 3 ? "B-long-name-" + std::to_string(i % 3001)
                                      : "R-longer-name-" + std::to_string(i);
    AddPlanet(map, 0, name, i % 300, i / 300);
  }
  EXPECT_EQ(CountRepeatedNames(map), CountRepeatedNamesByTable(map));
}

TEST(AnalysisTest, MapWideCounts) {
  Map map;
  map.size = 10;
  AddPlanet(map, 0, "A", 0, 0);      // on the edge: inside
  AddPlanet(map, 0, "B", 10, 10);    // the far corner: inside
  AddPlanet(map, 0, "A", 10.01, 5);  // outside
  AddPlanet(map, 0, "C", -0.01, 5);  // outside, 0.99 from (0.98, 5)
  AddPlanet(map, 0, "D", 0.98, 5);
  AddPlanet(map, 0, "A", 5, -3);  // outside
  AddPlanet(map, 0, "E", 5, 5);   // three at one spot and one that writes the same
  AddPlanet(map, 0, "E", 5, 5);
  AddPlanet(map, 0, "F", 5, 5);
  AddPlanet(map, 0, "G", 5.001, 5);
  AddPlanet(map, 0, "H", 1, 0);  // exactly 1 from (0, 0): not closer than 1
  PerRace unspaced{};
  unspaced[2] = 3;
  unspaced[11] = 1;
  map.unspaced = unspaced;
  map.skippedLines = 2;

  const MapFigures f = ComputeFigures(map, 25);
  EXPECT_EQ(f.mapWide.planets, 11);
  EXPECT_EQ(f.mapWide.outsideSquare, 3);
  EXPECT_EQ(f.mapWide.closePairs, 6 + 1);
  EXPECT_EQ(f.mapWide.samePositionPairs, 6);
  EXPECT_EQ(f.mapWide.repeatedNames, 2);  // A three times, E twice
  EXPECT_EQ(f.mapWide.unspaced, 4);
  EXPECT_EQ(f.mapWide.skippedLines, 2);
  EXPECT_EQ(Race(f, 3).unspaced, 3);
  EXPECT_EQ(FigureValue(Race(f, 12), Figure::kUnspaced), 1.0);
}

// Pairs on the positions as written: crafted cases around the edge of "closer than 1".
TEST(AnalysisTest, PairCountsCompareWrittenPositionsExactly) {
  struct At {
    double x, y;
  };
  const struct {
    const char* name;
    std::vector<At> planets;
    std::int64_t closer, samePosition;
  } cases[] = {
      // 1.14 - 0.14 is 0.9999999999999999 in doubles.
      {"exactly 1.00 apart", {{0, 0.14}, {0, 1.14}}, 0, 0},
      {"exactly 1.00 apart on a slant", {{0.35, 0.6}, {0.95, 1.4}}, 0, 0},
      {"0.99 apart", {{0, 0.15}, {0, 1.14}}, 1, 0},
      {"one written position", {{5.001, 5}, {5.004, 5}, {4.996, 5}}, 3, 3},
      {"halves round away from zero", {{0.125, 0}, {0.13, 0}, {-0.125, 0}, {-0.13, 0}}, 6, 2},
      {"cells three apart", {{0, 0}, {0.99, 0.02}, {1.02, 0}}, 2, 0},
      {"far on one line", {{1e18, 0}, {1e18, 0.99}, {1e18, 1}, {1e18 + 256, 0}}, 2, 0},
      {"far, one position", {{-1e300, 1e300}, {-1e300, 1e300}, {1e300, 1e300}}, 1, 1},
      {"far beside near", {{2.4e16, 0}, {2.4e16 - 4, 0}, {2.4e16 - 2e3, 0.5}}, 0, 0},
      // Spread so far that the cells no longer pack into 64 bits.
      {"near and very far apart", {{1e16, 0}, {1e16, 0.5}, {0, 0}, {0.5, 0.5}}, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map map;
    for (const At& at : c.planets) AddPlanet(map, 0, "T-1", at.x, at.y);
    const PairCounts counts = CountPairs(map);
    EXPECT_EQ(counts.closer, c.closer);
    EXPECT_EQ(counts.samePosition, c.samePosition);
    const PairCounts all = CountPairsByAllPairs(map);
    EXPECT_EQ(all.closer, c.closer);
    EXPECT_EQ(all.samePosition, c.samePosition);
  }
}

// Enough cells for the grid to be swept by several threads: rows 2 apart of points 0.5
// apart, each point closer than 1 to its neighbours in the row only.
TEST(AnalysisTest, PairCountsOfALargeRegularMap) {
  Map map;
  const int rows = 200, columns = 250;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) AddPlanet(map, 0, "T-1", 0.5 * c, 2.0 * r);
  }
  AddPlanet(map, 0, "T-1", 0.5, 2.0);  // a second planet at a point of the second row
  const PairCounts counts = CountPairs(map);
  EXPECT_EQ(counts.closer, rows * (columns - 1) + 3);
  EXPECT_EQ(counts.samePosition, 1);
}

// The grid's pair counts against every pair, on random maps from sparse to crowded, with
// shared positions, half hundredths and far-off planets.
TEST(AnalysisTest, GridPairCountsMatchEveryPair) {
  const struct {
    const char* name;
    int planets;
    double spread;    // positions in [-spread / 4, spread]
    bool hundredths;  // positions with two decimals, as read from a report
    bool extremes;    // a few huge, half-hundredth and repeated positions
  } cases[] = {
      {"sparse", 400, 300, true, false},      {"crowded", 1500, 6, true, false},
      {"raw doubles", 1500, 8, false, false}, {"extremes", 600, 4, true, true},
      {"tiny", 2, 1, false, false},           {"empty", 0, 1, true, false},
  };
  std::mt19937_64 random(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_real_distribution<double> coord(-c.spread / 4, c.spread);
    Map map;
    for (int i = 0; i < c.planets; ++i) {
      double x = coord(random), y = coord(random);
      if (c.hundredths) {
        x = std::round(x * 100) / 100;
        y = std::round(y * 100) / 100;
      }
      if (c.extremes) {
        switch (i % 7) {
          case 0:
            x = i % 2 ? 0.015 : 0.045;
            y = 1;
            break;  // written "0.01" and "0.04"
          case 4:
            x = i % 2 ? 0.01 : 0.04;
            y = 1;
            break;
          case 1:
            y = 1e13 + i % 3;
            break;  // beyond the grid's range
          case 2:
            x = i % 3 ? -3e17 : 3e18 * (i % 5 + 1);
            y = 0.5;
            break;  // beyond the grid
          case 3:
            if (!map.planets.empty()) {
              x = map.planets.back().x;
              y = map.planets.back().y;
            }
            break;
          default:
            break;
        }
      }
      // Names short and long (over 11 bytes), many of them repeated.
      AddPlanet(map, 0, (i % 3 ? "T-" : "T-longer-one-") + std::to_string(i % 97), x, y);
    }
    const PairCounts grid = CountPairs(map);
    const PairCounts all = CountPairsByAllPairs(map);
    EXPECT_EQ(grid.closer, all.closer);
    EXPECT_EQ(grid.samePosition, all.samePosition);
    EXPECT_EQ(CountRepeatedNames(map), CountRepeatedNamesByTable(map));
    if (c.planets > 100) {
      EXPECT_GT(all.closer, 0);
    }
  }
}

TEST(AnalysisTest, AStoppedTokenStopsTheFigures) {
  Map map = PlanetsAroundHomes();
  std::stop_source source;
  source.request_stop();
  EXPECT_THROW(ComputeFigures(map, 25, ScoreBy::kValue, source.get_token()), Cancelled);
  EXPECT_THROW(CountPairs(map, source.get_token()), Cancelled);
  EXPECT_NO_THROW(ComputeFigures(map, 25, ScoreBy::kValue, std::stop_source().get_token()));
}

TEST(FiguresTextTest, RaceTableSpreadsAndMapWideLines) {
  const Map map = PlanetsAroundHomes();
  const MapFigures f = ComputeFigures(map, 25);
  const auto rows = FigureTableRows(f, map, true);
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_THAT(rows[0],
              ::testing::ElementsAre("Раса", "Родина", "До партнёра", "До ближайшей родины",
                                     "Чья родина", "До ближайшей родины не партнёра", "Чья",
                                     "Своих свободных", "Свой размер", "Свои ресурсы",
                                     "Ценность (размер × ресурсы)", "Свободных в R", "S", "B",
                                     "N", "R", "T", "Прочих", "Размер", "Ресурсы", "Спорных"));
  EXPECT_THAT(rows[1], ::testing::ElementsAre("Race001", "HW-0100-10", "100.00", "40.00*",
                                              "Race003", "40.00*", "Race003", "4.50", "3510.50",
                                              "7.38", "10503.13", "6", "1", "1", "0", "1", "2",
                                              "1", "3612.00", "27.50", "1*"));
  EXPECT_THAT(rows[2], ::testing::ElementsAre("Race002", "HW-0100-20", "100.00", "100.00",
                                              "Race001", "107.70", "Race003", "0.00*", "0.00*",
                                              "0.00*", "0.00*", "0*", "0*", "0*", "0", "0*", "0*",
                                              "0*", "0.00*", "0.00*", "0"));
  EXPECT_EQ(rows[4][1], "—");  // Race004 has no home
  EXPECT_EQ(rows[4][5], "—");
  EXPECT_EQ(rows[4][10], "—");
  EXPECT_EQ(FigureTableRows(f, map, false)[1][3], "40.00");

  const auto spreads = SpreadRows(f);
  ASSERT_EQ(spreads.size(), 4u);
  EXPECT_EQ(spreads[0][0], "Меньше всего");
  EXPECT_EQ(spreads[0][3], "40.00 (Race001)");
  EXPECT_EQ(spreads[1][3], "100.00 (Race002)");
  EXPECT_EQ(spreads[2][3], "60.00");
  EXPECT_EQ(spreads[3][3], "100.0");
  EXPECT_EQ(spreads[0][1], "");

  const std::string text = FiguresAsText(f, map);
  EXPECT_THAT(text, ::testing::StartsWith("Раса\tРодина\tДо партнёра\t"));
  EXPECT_THAT(text, ::testing::HasSubstr("\nRace001\tHW-0100-10\t100.00\t40.00*\tRace003\t40.00*\t"));
  EXPECT_THAT(text, ::testing::HasSubstr("\nПланет\t11\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\nРадиус R\t25.00\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("\nОценка баланса (0 — поровну, меньше — честнее)\t100.0\n"
                                         "Оценка по\tценность\n"));
  // No score for a map without homes: "—", never 0.
  Map empty;
  AddPlanet(empty, 0, "S-1", 1, 1);
  EXPECT_THAT(FiguresAsText(ComputeFigures(empty, 25), empty),
              ::testing::HasSubstr("\nОценка баланса (0 — поровну, меньше — честнее)\t—\n"));

  // The column of placements without spacing appears for a run's map only.
  Map fromRun = map;
  fromRun.unspaced = PerRace{};
  const MapFigures withRun = ComputeFigures(fromRun, 25);
  EXPECT_EQ(FigureColumns(withRun).back().key, "unspaced");
  EXPECT_EQ(FigureColumns(f).back().key, "contested");
}

TEST(FiguresTextTest, UnspacedMessageAgreesWithItsNumber) {
  const struct {
    std::int64_t count;
    const char* noun;
  } cases[] = {
      {1, "планету"},  {2, "планеты"}, {4, "планеты"},  {5, "планет"},
      {11, "планет"},  {12, "планет"}, {14, "планет"},  {21, "планету"},
      {22, "планеты"}, {25, "планет"}, {111, "планет"}, {1001, "планету"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(UnspacedMessage(c.count), std::to_string(c.count) + " " + c.noun +
                                            " не удалось разместить с нужным интервалом");
  }
}

}  // namespace
}  // namespace quarnel
