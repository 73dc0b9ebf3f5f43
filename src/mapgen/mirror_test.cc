#include "mapgen/mirror.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapgen/map.h"
#include "mapgen/placement.h"
#include "mapgen/random.h"
#include "report/lines.h"
#include "text/text.h"

namespace quarnel {
namespace {

// Race001's cluster of the map of `s` and `seed`, as the map makes it.
PackedLines FirstCluster(const Settings& s, std::uint64_t seed) {
  const Centre c = ClusterCentres(s.SizeMap, s.Rc, s.Kc)[0];
  EngineRandom random(StreamSeed(seed, 1));
  PackedLines lines;
  GenerateCluster(random, RaceName(1), 1, c.x, c.y, s.Rc, CountsOf(s), &lines);
  return lines;
}

// A tagged planet line: its position, its name's prefix, and the words after the name with
// the tag (size … L, owner).
struct Read {
  double x = 0, y = 0;
  std::string prefix;
  std::string rest;
};

Read ReadLine(std::string_view line) {
  PlanetFields fields;
  ParsePlanetLine(line, &fields);
  const std::size_t afterName = line.find(' ', line.find(fields.name));
  return {fields.x, fields.y, fields.name.substr(0, fields.name.find('-')),
          std::string(line.substr(afterName))};
}

double Angle(Facing f) { return std::atan2(f.y, f.x); }

// Where Race001's offset (ox, oy) lands around race `race`'s centre, worked out with angles:
// turned by the angle from Race001's facing to its pair leader's, and for the second race
// of a pair reflected across the line at right angles to the leader's facing.
std::array<double, 2> ExpectedOffset(int race, double ox, double oy) {
  const int leader = race % 2 == 0 ? race - 1 : race;
  double angle = std::atan2(oy, ox) + Angle(FacingOf(leader)) - Angle(FacingOf(1));
  if (race % 2 == 0) angle = 2 * (Angle(FacingOf(leader)) + std::numbers::pi / 2) - angle;
  const double r = std::hypot(ox, oy);
  return {r * std::cos(angle), r * std::sin(angle)};
}

TEST(MirrorTest, FacingsPointFromEachCentreToItsPartner) {
  const auto centres = ClusterCentres(300, 25, 0.7);
  for (int race = 1; race <= kRaces; ++race) {
    SCOPED_TRACE(RaceName(race));
    const Centre self = centres[race - 1];
    const Centre partner = centres[race % 2 == 0 ? race - 2 : race];
    const double dx = partner.x - self.x, dy = partner.y - self.y;
    const Facing f = FacingOf(race);
    EXPECT_NEAR(std::atan2(dy, dx), Angle(f), 1e-12);
  }
}

// Every race's cluster is Race001's, planet for planet: the same kinds and values in the
// same order, each offset turned to face the partner (the pair mirror each other), within
// the rounding of the written hundredths; so the bands and the spacing carry over.
TEST(MirrorTest, EveryClusterIsRace001sTurnedToFaceItsPartner) {
  struct {
    Settings settings;
    std::uint64_t seed;
    const char* what;
  } cases[] = {
      {Settings{}, 1, "defaults"},
      {Settings{.CountT = 60}, 2, "crowded: most placements keep no spacing"},
      {Settings{.Rc = 25.46, .Kc = 0.7}, 3, "centres off the hundredths"},
      {Settings{.Kc = -0.7, .CountHW = 0, .CountDW = 3}, 4, "pairs swapped, daughters only"},
      {Settings{.Kc = 0}, 5, "both centres of a pair on one point"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Settings& s = c.settings;
    const auto centres = ClusterCentres(s.SizeMap, s.Rc, s.Kc);
    const PackedLines first = FirstCluster(s, c.seed);
    ASSERT_FALSE(first.empty());
    std::vector<Read> firsts;
    for (const auto& line : first) firsts.push_back(ReadLine(line));
    for (int race = 2; race <= kRaces; ++race) {
      SCOPED_TRACE(RaceName(race));
      EngineRandom random(StreamSeed(c.seed, race));
      PackedLines lines;
      ASSERT_TRUE(MirrorCluster(first, centres[0].x, centres[0].y, race, centres[race - 1].x,
                                centres[race - 1].y, random, &lines));
      ASSERT_EQ(lines.size(), first.size());
      std::vector<Read> reads;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const Read got = ReadLine(lines[i]);
        const Read& was = firsts[i];
        EXPECT_EQ(got.prefix, was.prefix) << i;
        std::string rest = was.rest;
        if (rest.ends_with(OwnerTag(RaceName(1)))) {
          rest.replace(rest.size() - OwnerTag(RaceName(1)).size(), std::string::npos,
                       OwnerTag(RaceName(race)));
        }
        EXPECT_EQ(got.rest, rest) << i;
        const auto offset = ExpectedOffset(race, was.x - centres[0].x, was.y - centres[0].y);
        EXPECT_NEAR(got.x, centres[race - 1].x + offset[0], 0.0051) << lines[i];
        EXPECT_NEAR(got.y, centres[race - 1].y + offset[1], 0.0051) << lines[i];
        reads.push_back(got);
      }
      // Turned by quarters (races 1 to 8), the cluster keeps even its distances on the
      // torus of period Rc that the placement tests; turned by 45°, those in the plane.
      const bool quarters = race <= 8;
      double worst = 0;
      for (std::size_t i = 0; i < reads.size(); ++i) {
        for (std::size_t j = i + 1; j < reads.size(); ++j) {
          const auto distance = [&](const Read& a, const Read& b) {
            return quarters ? SpacingDistance(s.Rc, a.x, a.y, b.x, b.y)
                            : std::hypot(a.x - b.x, a.y - b.y);
          };
          worst = std::max(worst,
                           std::fabs(distance(reads[i], reads[j]) - distance(firsts[i], firsts[j])));
        }
      }
      EXPECT_LE(worst, 0.015);
    }
  }
}

TEST(MirrorTest, NamesAreDrawnPlanetByPlanetFromTheRacesStream) {
  const PackedLines first = FirstCluster(Settings{}, 9);
  EngineRandom random(StreamSeed(9, 4));
  PackedLines lines;
  MirrorCluster(first, 92.5, 57.5, 4, 242.5, 92.5, random, &lines);
  EngineRandom names(StreamSeed(9, 4));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string prefix = ReadLine(first[i]).prefix;
    EXPECT_EQ(GetWord(Blanks(), lines[i], 4), MakePlanetName(names, prefix)) << i;
  }
}

TEST(MirrorTest, ACancelledCopyLeavesNoLines) {
  const PackedLines first = FirstCluster(Settings{}, 1);
  const std::atomic<bool> cancel{true};
  EngineRandom random(1);
  PackedLines lines{"left from before"};
  EXPECT_FALSE(MirrorCluster(first, 92.5, 57.5, 2, 57.5, 92.5, random, &lines, &cancel));
  EXPECT_TRUE(lines.empty());
}

// The map's lines without their numbers, sorted: what a map holds whatever its order.
std::vector<std::string> Unnumbered(const TextLines& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(line.substr(line.find(' ')));
  std::sort(out.begin(), out.end());
  return out;
}

GeneratedMap Mirrored(const Settings& s, std::uint64_t seed, unsigned threads) {
  GenerateOptions options;
  options.mirror = true;
  options.threads = threads;
  return GenerateMap(s, seed, options);
}

// A mirrored map: Race001's cluster exactly as without mirroring, the others its copies,
// all shuffled and numbered as usual; the same bytes on every thread count.
TEST(MirrorTest, MirroredMapIsRace001sClusterAndItsCopiesShuffled) {
  const Settings settings[] = {Settings{}, Settings{.CountT = 300}};
  for (const Settings& s : settings) {
    SCOPED_TRACE(s.CountT);
    const std::uint64_t seed = 11;
    const GeneratedMap one = Mirrored(s, seed, 1);
    for (unsigned threads : {2u, 5u, 12u}) {
      SCOPED_TRACE(threads);
      const GeneratedMap other = Mirrored(s, seed, threads);
      EXPECT_TRUE(other.planets == one.planets);
      for (int r = 0; r < kRaces; ++r) EXPECT_EQ(other.races[r].unspaced, one.races[r].unspaced);
    }

    const auto centres = ClusterCentres(s.SizeMap, s.Rc, s.Kc);
    PackedLines expected = FirstCluster(s, seed);
    const PackedLines first = expected;
    for (int race = 2; race <= kRaces; ++race) {
      EngineRandom random(StreamSeed(seed, race));
      PackedLines lines;
      MirrorCluster(first, centres[0].x, centres[0].y, race, centres[race - 1].x,
                    centres[race - 1].y, random, &lines);
      expected.Append(lines);
    }
    EXPECT_TRUE(Unnumbered(one.planets.TaggedLines()) == Unnumbered(expected.ToLines()));
    for (std::size_t i = 0; i < one.planets.size(); ++i) {
      ASSERT_EQ(GetWordInt(Blanks(), one.planets.Line(i), 1), static_cast<std::int32_t>(i + 1));
    }
    // The shuffle is the usual one: the same keys put the lines in another order than the
    // races' order.
    EXPECT_NE(one.planets.Tagged(0).substr(one.planets.Tagged(0).find(' ')),
              expected[0].substr(expected[0].find(' ')));
    for (const RaceOutcome& race : one.races) {
      EXPECT_EQ(race.planets, one.races[0].planets);
      EXPECT_EQ(race.unspaced, one.races[0].unspaced);
    }
  }
}

TEST(MirrorTest, ARefusedFirstClusterLeavesEveryClusterEmpty) {
  const GeneratedMap map = Mirrored(Settings{.Rc = 19.99}, 1, 4);
  EXPECT_FALSE(map.cancelled);
  EXPECT_TRUE(map.planets.empty());
}

}  // namespace
}  // namespace quarnel
