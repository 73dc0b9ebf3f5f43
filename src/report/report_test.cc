/*
 * Checks the report writers by comparing whole lines, so column order, number format and blanks
 * all count. The first tests feed small hand-made lists to the text writers and cover empty,
 * absent and invalid input. The last test uses those text writers as the reference for the packed
 * ones: it writes the same planets by both routes and expects equal lines. A change in the format
 * of a line therefore shows up in the literal expectations first, while a difference between the
 * routes shows up only at the end.
 */
#include "report/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "report/lines.h"
#include "text/text.h"

namespace quarnel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The votes are not set here, yet the expected status lines show 2.00 for them, a thousandth of
// the population of 2000.
PlayerFields DefaultPlayer(const std::string& name) {
  PlayerFields p;
  p.name = name;
  p.drive = p.weapons = p.shields = p.cargo = 1;
  p.population = p.industry = 2000;
  p.planets = 3;
  p.t = name;
  return p;
}

// A Full line of a planet of the given number, name and population.
std::string PlanetOf(int number, const std::string& name, double population) {
  // Coordinates follow from the number, so planets of different numbers never share a line: number
  // 10 lies at 15, 290 and number 200 at 300, 100.
  PlanetFields f;
  f.number = number;
  f.x = number * 1.5;
  f.y = 300 - number;
  f.name = name;
  f.size = 1000;
  f.population = f.industry = population;
  f.resources = 10;
  f.production = "Capital";
  return FormatPlanetLine(PlanetLineKind::Full, f);
}

TEST(ReportTest, DefaultRunBeginsWithTheHeaderStatusAndFirstRaceBlock) {
  TextLines players, planets;
  for (int i = 1; i <= 12; ++i) {
    const std::string race = RaceName(i);
    players.push_back(FormatPlayerLine(DefaultPlayer(race)));
    for (int k = 0; k < 3; ++k) {
      // Numbers run from 10 to 12 for the first race up to 120 to 122 for the last, clear of the
      // uninhabited planet's 200.
      planets.push_back(PlanetOf(i * 10 + k, "P" + race + "-" + std::to_string(k), 1000) + " " +
                        OwnerTag(race));
    }
  }
  planets.push_back(PlanetOf(200, "U-1", 0) + " " + OwnerTag("Uninhabited"));

  TextLines report = {"stale line"};
  // The header prints the counts it is given: 192 planets here, although the list above holds 37.
  WriteReportHeader(report, "Kesmor1", 0, "", 300, 192, 12);
  WritePlayersStatus(report, players);
  TextLines selected;
  SelectOwnerLines(&planets, &selected, "Race001");
  WriteOwnerPlanets(report, selected, "Race001", PlanetLineKind::Full);

  // Six header lines, three that open the status, twelve players, four that open the block and
  // three planets: 28 in all. The stale line must be gone.
  ASSERT_EQ(report.size(), 6u + 3 + 12 + 4 + 3);
  // Ten lines reach just past the status head, to the first player. The total of 24.00 votes is 12
  // players of 2000 * 0.001 each.
  const TextLines head(report.begin(), report.begin() + 10);
  EXPECT_THAT(head,
              ElementsAre("Orbivex Kesmor1 FULL Report Turn 0 ", "",
                          "Orbivex version 1.00 - Local kvServer v 1.00", "",
                          "Size: 300 Planets: 192 Players: 12", "",
                          "Status of Players (total 24.00 votes)", "", "N D W S C P I # M V T",
                          "Race001 1.00 1.00 1.00 1.00 2000.00 2000.00 3 0.00 2.00 Race001"));
  // Players fill positions 9 to 20, so this is the last of them and the planet block begins at 21.
  EXPECT_EQ(report[20], "Race012 1.00 1.00 1.00 1.00 2000.00 2000.00 3 0.00 2.00 Race012");
  const TextLines block(report.begin() + 21, report.end());
  EXPECT_THAT(block, ElementsAre("", "Race001 Planets", "", "# X Y N S P I R P $ M C L",
                                 PlanetOf(10, "PRace001-0", 1000), PlanetOf(11, "PRace001-1", 1000),
                                 PlanetOf(12, "PRace001-2", 1000)));
}

TEST(ReportTest, HeaderCarriesTurnAndTrailer) {
  // Seven old lines, one more than the header has, so any line that survived would show at the
  // end.
  TextLines report = {"a", "b", "c", "d", "e", "f", "g"};
  // The name's bytes lie outside ASCII and must come through unchanged; a negative turn and zero
  // counts are printed as they are.
  WriteReportHeader(report, "\xC8\xE3\xF0\xE0", -1, "x y", 0, 0, 0);
  EXPECT_THAT(report, ElementsAre("Orbivex \xC8\xE3\xF0\xE0 FULL Report Turn -1 x y", "",
                                  "Orbivex version 1.00 - Local kvServer v 1.00", "",
                                  "Size: 0 Planets: 0 Players: 0", ""));
}

TEST(ReportTest, StatusCountsAndCopiesOnlyValidPlayerLines) {
  TextLines report = {"before"};
  WritePlayersStatus(report, {});
  EXPECT_THAT(report, ElementsAre("before"));

  // None of these lines is valid, but the list is not empty, so the title and the column header
  // are still written, with a total of 0.00.
  WritePlayersStatus(report,
                     {"", "Race001", "Race001 0.99 1 1 1 5000 0 0 0 5.00 T", "1.00 1.00 1.00"});
  EXPECT_THAT(report, ElementsAre("before", "Status of Players (total 0.00 votes)", "",
                                  "N D W S C P I # M V T"));

  report.clear();
  // The 99.00 in the votes column must not count: the total is 1500 * 0.001 from this line plus
  // 250 * 0.001 from the next, 1.75. Leading blanks and tabs are copied as they stand.
  const std::string padded = "  Race002 1.00 1.00 1.00 1.00 1500.00 0.00 2 0.00 99.00 X";
  const std::string tabbed = "Race003\t1\t2\t3\t4\t250";  // votes column missing, not read
  WritePlayersStatus(report, {padded, "junk", tabbed});
  EXPECT_THAT(report, ElementsAre("Status of Players (total 1.75 votes)", "",
                                  "N D W S C P I # M V T", padded, tabbed));
}

TEST(ReportTest, SelectOwnerLinesMatchesTheWholeTagOnly) {
  const std::string a = PlanetOf(1, "A", 1000);
  const std::string b = PlanetOf(2, "B", 0);
  // Race001 should match four of these: the plain line, the one with extra blanks, the tag alone,
  // which gives an empty line, and the last one, cut at the first of its two tags. Lower case, a
  // longer name and a name without marks must not match.
  const TextLines planets = {a + " <\\Race001\\>",
                             a + " <\\Race010\\>",
                             b + " <\\Uninhabited\\>",
                             "  " + b + "   <\\Race001\\>  ",
                             "<\\Race001\\>",
                             a + " <\\race001\\>",
                             a + " <\\Race0011\\>",
                             a + " Race001",
                             "x <\\Race001\\> tail <\\Race001\\>"};
  struct {
    const char* owner;
    TextLines expected;
  } cases[] = {
      {"Race001", {a, b, "", "x"}}, {"Race010", {a}}, {"Race01", {}}, {"Race0011", {a}},
      {"Uninhabited", {b}},         {"Race012", {}},
  };
  const TextLines copy = planets;
  // Shared by all cases, so each one also shows that the lines of the case before are cleared.
  TextLines selected = {"old"};
  for (const auto& c : cases) {
    SelectOwnerLines(&planets, &selected, c.owner);
    EXPECT_EQ(selected, c.expected) << c.owner;
  }
  EXPECT_EQ(planets, copy);
}

// An empty planet list is a real answer and empties the selection; a null list means there is
// nothing to select from and leaves the old lines.
TEST(ReportTest, SelectOwnerLinesClearsOnEmptyAndKeepsOnAbsentList) {
  TextLines selected = {"old"};
  SelectOwnerLines(nullptr, &selected, "Race001");
  EXPECT_THAT(selected, ElementsAre("old"));
  const TextLines none;
  SelectOwnerLines(&none, &selected, "Race001");
  EXPECT_THAT(selected, IsEmpty());
  SelectOwnerLines(&none, nullptr, "Race001");  // nothing to fill: no crash
}

TEST(ReportTest, OwnerBlockRewritesLinesInItsKind) {
  TextLines report = {"x"};
  WriteOwnerPlanets(report, {}, "Race001", PlanetLineKind::Full);
  EXPECT_THAT(report, ElementsAre("x"));

  // Unlike the empty list above, a list with only invalid lines still gets its four head lines.
  WriteOwnerPlanets(report, {"", "1 2 3"}, "Race001", PlanetLineKind::Full);
  EXPECT_THAT(report, ElementsAre("x", "", "Race001 Planets", "", "# X Y N S P I R P $ M C L"));

  report.clear();
  const std::string full =
      "17 101.25 63.80 B-4821-17 412.37 0.00 0.00 3.50 Capital 0.00 0.00 0.00 0.00";
  // 1.005 becomes 1.00 because the nearest double lies slightly below it. The fields missing after
  // the size come out as 0.00.
  const std::string untidy = "5  1.005 2 N-5 9";  // rewritten in the block's number form
  // Brief leaves out the population, industry, production and last two columns, so 412.37 is
  // followed directly by the resources, 3.50.
  WriteOwnerPlanets(report, {full, "", untidy}, "Uninhabited", PlanetLineKind::Brief);
  EXPECT_THAT(report, ElementsAre("", "Uninhabited Planets", "", "# X Y N S R $ M",
                                  "17 101.25 63.80 B-4821-17 412.37 3.50 0.00 0.00",
                                  "5 1.00 2.00 N-5 9.00 0.00 0.00 0.00"));

  report.clear();
  // A line already in Full form must come back unchanged when it is parsed and written again.
  WriteOwnerPlanets(report, {full}, "Race001", PlanetLineKind::Full);
  EXPECT_THAT(report, ElementsAre("", "Race001 Planets", "", "# X Y N S P I R P $ M C L", full));
}

// The owner blocks of a planet list, each from the positions of its owner's planets or piece
// by piece, against SelectOwnerLines and WriteOwnerPlanets of the tagged lines for each
// owner: lines as the generator writes them, in random order, and lines with blanks around,
// a line of its number and tag alone, lines that are no valid planet lines, and a race with
// no planet at all.
TEST(ReportTest, OwnerBlocksOfAPlanetListAreTheBlocksOfTheSelectedLines) {
  // Index 0 to 11 holds the twelve races and index 12 the uninhabited planets, so a draw modulo 13
  // picks any of them.
  std::vector<std::string> names;
  for (int race = 1; race <= 12; ++race) names.push_back(RaceName(race));
  names.push_back("Uninhabited");
  TextLines tagged = {
      PlanetOf(1, "HW-0100-10", 1000) + " <\\Race001\\>",
      "  " + PlanetOf(2, "T-0100-10", 0) + " <\\Uninhabited\\>",
      "3 <\\Race002\\>",
      "9 x <\\Race008\\>",
      "\t" + PlanetOf(10, "X-7", 0) + " <\\Race009\\>",
      "11 1.5 2 Y 07 1e2 <\\Race010\\>",
      "13 1.00 2.00 X-9 4.00 <\\Uninhabited\\>",
  };
  // The fixed seed repeats the same planets on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937_64 engine(3);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 3000; ++i) {
    PlanetFields p;
    p.number = i;
    p.x = unit(engine) * 400 - 50;
    p.y = unit(engine) * 400 - 50;
    p.name = "T-" + std::to_string(1000 + i) + "-10";
    p.size = unit(engine) * 10;
    p.resources = unit(engine);
    p.production = "Drive";
    const std::size_t owner = engine() % names.size();
    // Draws for index 11 go to index 10 instead, which leaves the last race with no planets and
    // gives Race011 a double share.
    const std::string& name = names[owner == 11 ? 10 : owner];  // Race012 gets none
    tagged.push_back(FormatPlanetLine(PlanetLineKind::Full, p) + " " + OwnerTag(name));
  }
  // Throws if a line lacks an owner tag at its end, so each line added above has to end in one.
  const PlanetList planets = PlanetListOfTagged(tagged);
  const std::array<std::vector<std::size_t>, kRaces> races = PositionsOfRaces(planets);
  EXPECT_TRUE(races[11].empty());
  // Both reports keep growing through all owners and kinds, so every comparison below covers the
  // whole text so far, including where one block meets the next.
  TextLines expected = {"head"};
  PackedLines packed;
  packed.push_back("head");
  // One step past the last race stands for the uninhabited planets, which PositionsOfRaces does
  // not list.
  for (int owner = 1; owner <= kRaces + 1; ++owner) {
    const std::string name = owner <= kRaces ? RaceName(owner) : "Uninhabited";
    SCOPED_TRACE(name);
    for (const PlanetLineKind kind : {PlanetLineKind::Full, PlanetLineKind::Brief}) {
      TextLines selected;
      SelectOwnerLines(&tagged, &selected, name);
      WriteOwnerPlanets(expected, selected, name, kind);
      if (owner <= kRaces) {
        AppendOwnerBlock(packed, planets, races[static_cast<std::size_t>(owner - 1)], name, kind);
      } else if (!selected.empty()) {
        // In pieces, as the threads write the uninhabited planets' block.
        AppendOwnerHead(packed, name, kind);
        // AppendOwnedLines writes no head, which is why the head is appended once before the
        // pieces and only when there are lines to follow.
        const int none = PlanetList::kUninhabitedPlanet;
        // The 3007 planets make five pieces, starting at 0, 700, 1400, 2100 and 2800; the last is
        // cut to 207 by the minimum below.
        for (std::size_t begin = 0; begin < planets.size(); begin += 700) {
          AppendOwnedLines(packed, planets, begin, std::min(planets.size(), begin + 700), none, kind);
        }
      }
      ASSERT_EQ(packed.ToLines(), expected);
    }
  }
  // Guards against a comparison of nearly empty reports, which would agree without proving
  // anything.
  EXPECT_GT(expected.size(), 3000u);
}

}  // namespace
}  // namespace quarnel
