/*
 * Exercises the map editor mostly through text: report bytes are parsed into an EditableReport,
 * edited through a MapEditor, turned back into bytes by Save and compared whole with the bytes
 * expected. The input is either a report assembled from a generated map or the small Fixture,
 * whose few planets let a case spell out exactly which lines change. Tests share no state, since
 * each editor is built from freshly parsed bytes. A change to the report's format or to the world
 * constants therefore has to be followed in Fixture and in the replaced lines of the edit cases.
 * The last tests check the warnings, the box selection, the proposed path and the Map made for the
 * figures.
 */
#include "edit/edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapgen/map.h"
#include "run/run.h"
#include "testing/scripted_random.h"

namespace quarnel {
namespace {

// The lines carry no ends of their own, so CR LF is added after each one, the last included.
// RunReport and Fixture end their lines the same way, which is what makes whole-string comparison
// possible.
std::string Join(const TextLines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Gives the bytes a save would have, in memory only. It does not call MarkSaved, so an editor's
// Modified() is unaffected by it.
std::string Save(const EditableReport& report, const SaveOptions& options = {}) {
  return Join(WriteEditableReport(report, options));
}

// The report a run writes for these values and seed.
std::string RunReport(const Settings& settings, std::uint64_t seed) {
  const GeneratedMap map = GenerateMap(settings, seed, GenerateOptions{});
  const PackedLines report = AssembleReport(settings, map);
  std::string bytes;
  for (std::string_view line : report) bytes.append(line).append("\r\n");
  return bytes;
}

// Reading and writing must be exact inverses on unedited reports. The cases vary which worlds
// exist and how many planets there are; "Winter 7" also puts a blank inside the game name, which
// ReportGameName has to return whole.
TEST(EditableReport, ReportsOfRunsSaveWithTheSameBytes) {
  struct {
    const char* what;
    Settings settings;
  } cases[] = {
      {"defaults", Settings{}},
      {"two home worlds, no daughter", [] {
         Settings s;
         s.CountHW = 2;
         s.CountDW = 0;
         s.NameGame = "Winter 7";
         return s;
       }()},
      {"daughter worlds only, many trash", [] {
         Settings s;
         s.CountHW = 0;
         s.CountDW = 3;
         s.CountT = 200;
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = RunReport(c.settings, 20240611);
    const EditableReport report = ParseEditableReport(bytes);
    // Checked apart from the bytes: a line that was skipped would be left out of the save, and
    // this count tells that cause from a line written differently.
    EXPECT_EQ(report.unreadLines, 0);
    EXPECT_EQ(Save(report), bytes);
    EXPECT_EQ(ReportGameName(report), c.settings.NameGame);
  }
}

// A small report: Race001 with a home and a daughter world, Race002 with a home world, two
// uninhabited planets; the other races have player lines but no planets.
std::string Fixture(std::string_view end = "\r\n") {
  // The numbers deliberately do not follow the order of reading: the planets are read as 2, 4, 1,
  // 3, 5, so planet 1 is at position 2. The player lines must agree with the blocks: Race001 has
  // 1000 + 500 = 1500.00 population, hence 1.50 votes, and with Race002's 1.00 the total is 2.50.
  // Several tests rely on these positions and sums.
  const std::vector<std::string> lines = {
      "Orbivex Tiny FULL Report Turn 0 ",
      "",
      "Orbivex version 1.00 - Local kvServer v 1.00",
      "",
      "Size: 100 Planets: 5 Players: 2",
      "",
      "Status of Players (total 2.50 votes)",
      "",
      "N D W S C P I # M V T",
      "Race001 1.00 1.00 1.00 1.00 1500.00 1500.00 2 0.00 1.50 Race001",
      "Race002 1.00 1.00 1.00 1.00 1000.00 1000.00 1 0.00 1.00 Race002",
      "",
      "Race001 Planets",
      "",
      "# X Y N S P I R P $ M C L",
      "2 10.00 10.00 HW-0100-10 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00",
      "4 18.00 10.00 DW-0200-20 500.00 500.00 500.00 10.00 Drive 0.00 0.00 0.00 500.00",
      "",
      "Race002 Planets",
      "",
      "# X Y N S P I R P $ M C L",
      "1 60.00 60.00 HW-0300-30 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00",
      "",
      "Uninhabited Planets",
      "",
      "# X Y N S R $ M",
      "3 30.00 30.00 S-0400-40 2000.00 1.50 0.00 0.00",
      "5 70.00 20.00 T-0500-50 5.00 0.50 0.00 0.00",
  };
  std::string bytes;
  // The string_view is turned into a std::string because the two types have no common operator+ in
  // C++20.
  for (const std::string& line : lines) bytes += line + std::string(end);
  return bytes;
}

TEST(EditableReport, ReadsEveryLineEnd) {
  for (std::string_view end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    const EditableReport report = ParseEditableReport(Fixture(end));
    EXPECT_EQ(report.planets.size(), 5u);
    EXPECT_EQ(report.playerLines.size(), 2u);
    EXPECT_EQ(report.unreadLines, 0);
    // Compared with the CR LF fixture for every input, because the parser drops the line ends and
    // Join supplies new ones.
    EXPECT_EQ(Save(report), Fixture());
  }
}

TEST(EditableReport, KeepsWhatItCanReadAndCountsTheRest) {
  std::string bytes = Fixture();
  // Too few columns for a planet line. It goes in front of planet 3, inside the uninhabited block,
  // so the test also shows that reading goes on after a bad line; the second unread line comes
  // after the last planet.
  const std::string bad = "7 1.00 2.00\r\n";
  bytes.insert(bytes.find("3 30.00"), bad);
  bytes += "stray words\r\n";
  const EditableReport report = ParseEditableReport(bytes);
  EXPECT_EQ(report.unreadLines, 2);
  EXPECT_EQ(Save(report), Fixture());
}

// The lines of the fixture saved after `edit`, and the undo back to the fixture's bytes.
struct EditCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table must capture nothing.
  void (*edit)(MapEditor&);
  std::vector<std::pair<std::string, std::string>> replaced;  // line of the fixture -> line after
};

// Applies the pairs in order, each to the result of the one before and to the first match only. An
// empty `to` removes the line together with its CR LF; a `to` with CR LF inside puts several lines
// in place of one.
std::string Replace(std::string bytes, const std::vector<std::pair<std::string, std::string>>& r) {
  for (const auto& [from, to] : r) {
    const std::size_t at = bytes.find(from + "\r\n");
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE does not stop the function, and replace() at npos would throw, so a pair that is
    // not found is skipped after being reported.
    if (at == std::string::npos) continue;
    bytes.replace(at, from.size() + 2, to.empty() ? std::string() : to + "\r\n");
  }
  return bytes;
}

TEST(MapEditor, EachCommandAppliesAndUndoes) {
  // Each case lists every line that differs, so an unlisted change fails too. Moving planet 3 to
  // (31.234, 29.996) writes 31.23 and 30.00. Deleting planet 4 takes 500 from Race001's 1500, so
  // its votes drop to 1.00 and the total to 2.00. Giving planet 3 to Race002 raises only the
  // planet count, as that planet has no population.
  const EditCase cases[] = {
      {"move to hundredths",
       [](MapEditor& e) { e.Move(3, 31.234, 29.996); },
       {{"3 30.00 30.00 S-0400-40 2000.00 1.50 0.00 0.00",
         "3 31.23 30.00 S-0400-40 2000.00 1.50 0.00 0.00"}}},
      {"resize and rename",
       [](MapEditor& e) {
         // Three commands make three edits, so this case needs more than one Undo to get back to
         // the fixture.
         e.SetSize(5, 7.5);
         e.SetResources(5, 0.25);
         e.SetName(5, "T-Renamed");
       },
       {{"5 70.00 20.00 T-0500-50 5.00 0.50 0.00 0.00",
         "5 70.00 20.00 T-Renamed 7.50 0.25 0.00 0.00"}}},
      {"delete a daughter world: the player line and the count follow",
       [](MapEditor& e) { e.Delete(4); },
       {{"Size: 100 Planets: 5 Players: 2", "Size: 100 Planets: 4 Players: 2"},
        {"Race001 1.00 1.00 1.00 1.00 1500.00 1500.00 2 0.00 1.50 Race001",
         "Race001 1.00 1.00 1.00 1.00 1000.00 1000.00 1 0.00 1.00 Race001"},
        {"Status of Players (total 2.50 votes)", "Status of Players (total 2.00 votes)"},
        {"4 18.00 10.00 DW-0200-20 500.00 500.00 500.00 10.00 Drive 0.00 0.00 0.00 500.00", ""}}},
      {"an uninhabited planet given to a race takes the Full form",
       [](MapEditor& e) { e.SetOwner(3, 2); },
       {{"Race002 1.00 1.00 1.00 1.00 1000.00 1000.00 1 0.00 1.00 Race002",
         "Race002 1.00 1.00 1.00 1.00 1000.00 1000.00 2 0.00 1.00 Race002"},
        {"1 60.00 60.00 HW-0300-30 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00",
         "1 60.00 60.00 HW-0300-30 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00\r\n"
         "3 30.00 30.00 S-0400-40 2000.00 0.00 0.00 1.50 Drive 0.00 0.00 0.00 0.00"},
        {"3 30.00 30.00 S-0400-40 2000.00 1.50 0.00 0.00", ""}}},
      {"a world given to the uninhabited takes the Brief form",
       [](MapEditor& e) { e.SetOwner(2, kUninhabitedOwner); },
       {{"Race001 1.00 1.00 1.00 1.00 1500.00 1500.00 2 0.00 1.50 Race001",
         "Race001 1.00 1.00 1.00 1.00 500.00 500.00 1 0.00 0.50 Race001"},
        {"Status of Players (total 2.50 votes)", "Status of Players (total 1.50 votes)"},
        {"2 10.00 10.00 HW-0100-10 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00", ""},
        {"3 30.00 30.00 S-0400-40 2000.00 1.50 0.00 0.00",
         "2 10.00 10.00 HW-0100-10 1000.00 10.00 0.00 0.00\r\n"
         "3 30.00 30.00 S-0400-40 2000.00 1.50 0.00 0.00"}}},
      {"a home world added to a race takes the next number and the world constants",
       [](MapEditor& e) {
         NewPlanet p;
         p.kind = PlanetKind::kHomeWorld;
         p.x = 12;
         p.y = 14.5;
         p.owner = 1;
         p.name = "HW-New";
         // The script is empty: the name is given and a home world takes constants, so nothing is
         // left to draw.
         testing::ScriptedRandom random;
         EXPECT_EQ(e.Add(p, random), 6);
       },
       {{"Size: 100 Planets: 5 Players: 2", "Size: 100 Planets: 6 Players: 2"},
        {"Race001 1.00 1.00 1.00 1.00 1500.00 1500.00 2 0.00 1.50 Race001",
         "Race001 1.00 1.00 1.00 1.00 2500.00 2500.00 3 0.00 2.50 Race001"},
        {"Status of Players (total 2.50 votes)", "Status of Players (total 3.50 votes)"},
        {"4 18.00 10.00 DW-0200-20 500.00 500.00 500.00 10.00 Drive 0.00 0.00 0.00 500.00",
         "4 18.00 10.00 DW-0200-20 500.00 500.00 500.00 10.00 Drive 0.00 0.00 0.00 500.00\r\n"
         "6 12.00 14.50 HW-New 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00"}}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    MapEditor editor(ParseEditableReport(Fixture()));
    c.edit(editor);
    const std::string edited = Replace(Fixture(), c.replaced);
    EXPECT_EQ(Save(editor.Report()), edited);
    EXPECT_TRUE(editor.Modified());
    // Undo returns false once nothing is left, which ends the loop however many commands the case
    // ran. Back at the state as read, Modified() must be false again.
    while (editor.Undo()) {
    }
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(Save(editor.Report()), Fixture());
    while (editor.Redo()) {
    }
    // Redo has to restore the same bytes from what the edit stored; the random source used by the
    // added world no longer exists by now.
    EXPECT_EQ(Save(editor.Report()), edited);
  }
}

TEST(MapEditor, AddDrawsSizeResourcesThenNameInTheKindsRanges) {
  MapEditor editor(ParseEditableReport(Fixture()));
  NewPlanet p;
  p.kind = PlanetKind::kRich;
  p.x = 40;
  p.y = 41;
  // Size u = 0.5 in [1, 500), resources u = 0.25 in [5, 25), then the name's two numbers.
  testing::ScriptedRandom random({0, 0}, {0.5, 0.25});
  editor.Add(p, random);
  const EditPlanet& added = editor.Report().planets.back();
  EXPECT_EQ(added.owner, kUninhabitedOwner);
  // 1 + 0.5 * (500 - 1) = 250.5 for the size, and 5 + 0.25 * (25 - 5) = 10 for the resources.
  // Swapping the order of the two draws would change both figures.
  EXPECT_DOUBLE_EQ(added.fields.size, 250.5);
  EXPECT_DOUBLE_EQ(added.fields.resources, 10);
  EXPECT_EQ(added.fields.name, "R-0100-10");
  EXPECT_EQ(FormatPlanetLine(PlanetLineKind::Brief, added.fields),
            "6 40.00 41.00 R-0100-10 250.50 10.00 0.00 0.00");
}

// An edit must be checked in full before any of it takes effect. In the second case the move of
// planet 3 is valid, yet it must not remain when number 99 is refused. Owner 13 is one above the
// last race.
TEST(MapEditor, RefusedEditsChangeNothing) {
  struct {
    const char* what;
    void (*edit)(MapEditor&);
  } cases[] = {
      {"unknown number", [](MapEditor& e) { e.Move(99, 1, 1); }},
      {"a later unknown number in one edit", [](MapEditor& e) {
         const PlanetMove moves[] = {{3, 1, 1}, {99, 2, 2}};
         e.MoveMany(moves);
       }},
      {"a number deleted twice", [](MapEditor& e) {
         const std::int32_t numbers[] = {3, 3};
         e.DeleteMany(numbers);
       }},
      {"a name with a blank", [](MapEditor& e) { e.SetName(3, "two words"); }},
      {"a world without a race", [](MapEditor& e) {
         NewPlanet p;
         p.kind = PlanetKind::kDaughterWorld;
         testing::ScriptedRandom random;
         e.Add(p, random);
       }},
      {"an unknown owner", [](MapEditor& e) { e.SetOwner(3, 13); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MapEditor editor(ParseEditableReport(Fixture()));
    EXPECT_THROW(c.edit(editor), EditError);
    // A refused edit must not leave an entry in the undo list either, or the next Undo would
    // appear to do nothing.
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_EQ(Save(editor.Report()), Fixture());
  }
}

TEST(MapEditor, ModifiedFollowsTheSavedState) {
  MapEditor editor(ParseEditableReport(Fixture()));
  editor.Move(3, 1, 1);
  editor.MarkSaved(editor.State());
  EXPECT_FALSE(editor.Modified());
  // Undoing past the saved state counts as a modification too: the state is 0 again, while the
  // saved value is that of the first move.
  editor.Undo();
  EXPECT_TRUE(editor.Modified());
  editor.Redo();
  EXPECT_FALSE(editor.Modified());
  // An edit after an undo leaves the saved state behind for good.
  editor.Undo();
  editor.Move(3, 2, 2);
  EXPECT_TRUE(editor.Modified());
  editor.Undo();
  EXPECT_TRUE(editor.Modified());
}

TEST(MapEditor, ManyChangesAtOnceAndTheirUndo) {
  // Edits of more planets than are placed one by one take the pass over the whole map.
  const std::string bytes = RunReport(Settings{}, 7);
  MapEditor editor(ParseEditableReport(bytes));
  std::vector<std::int32_t> numbers;
  // 1, 4, 7 … 190, which is 64 of the 192 planets, so 128 remain. Planet 2 is not among them and
  // must still be found.
  for (std::int32_t n = 1; n <= 192; n += 3) numbers.push_back(n);
  editor.DeleteMany(numbers);
  EXPECT_EQ(editor.Report().planets.size(), 192u - numbers.size());
  for (std::int32_t n : numbers) EXPECT_FALSE(editor.Find(n)) << n;
  EXPECT_TRUE(editor.Find(2));
  editor.Undo();
  EXPECT_EQ(Save(editor.Report()), bytes);
  editor.Redo();
  EXPECT_EQ(editor.Report().planets.size(), 192u - numbers.size());

  // The numbers of a long list are found in one pass: an unknown one or a number given twice
  // refuses the whole edit; a planet moved twice in one edit ends at its last place.
  editor.Undo();
  std::vector<std::int32_t> refused = numbers;
  refused.push_back(999);
  EXPECT_THROW(editor.DeleteMany(refused), EditError);
  // Replaces the unknown 999 by a second 1, so that the repeated number is now the only reason to
  // refuse.
  refused.back() = numbers.front();
  EXPECT_THROW(editor.DeleteMany(refused), EditError);
  EXPECT_EQ(Save(editor.Report()), bytes);
  std::vector<PlanetMove> moves;
  for (std::int32_t n : numbers) moves.push_back({n, 1, 2});
  moves.push_back({numbers.front(), 3, 4});
  editor.MoveMany(moves);
  // The reference and the position from Find hold only until the next change, since the planet
  // list is rebuilt then; `twice` is not used after the Undo below.
  const PlanetFields& twice = editor.Report().planets[*editor.Find(numbers.front())].fields;
  EXPECT_EQ(twice.x, 3);
  EXPECT_EQ(twice.y, 4);
  EXPECT_EQ(editor.Report().planets[*editor.Find(numbers.back())].fields.x, 1);
  editor.Undo();
  EXPECT_EQ(Save(editor.Report()), bytes);
}

// Without planet 2 the numbers 1, 3, 4, 5 become 1, 2, 3, 4. They are given across the whole map
// rather than block by block: the uninhabited planet 3 becomes 2 before Race001's planet 4 becomes
// 3. The leading CR LF in the searches ties each number to the start of a line.
TEST(MapEditor, RenumberingClosesTheGaps) {
  MapEditor editor(ParseEditableReport(Fixture()));
  editor.Delete(2);
  const EditableReport& report = editor.Report();
  const std::string kept = Save(report);
  EXPECT_NE(kept.find("\r\n3 30.00 30.00 S-0400-40"), std::string::npos);
  const std::string renumbered = Save(report, SaveOptions{.renumber = true});
  EXPECT_NE(renumbered.find("\r\n1 60.00 60.00 HW-0300-30"), std::string::npos);
  EXPECT_NE(renumbered.find("\r\n2 30.00 30.00 S-0400-40"), std::string::npos);
  EXPECT_NE(renumbered.find("\r\n3 18.00 10.00 DW-0200-20"), std::string::npos);
  EXPECT_NE(renumbered.find("\r\n4 70.00 20.00 T-0500-50"), std::string::npos);
}

TEST(CheckMap, WarnsOfCrowdingTheSquareNamesAndHomes) {
  MapEditor editor(ParseEditableReport(Fixture()));
  // A cluster size of 25 gives 25 / 5 = 5, which the minimum raises to 10 between two worlds and
  // leaves at 5 for other pairs.
  EditWarnings w = CheckMap(editor.Report(), 25);
  // Only Race001 and Race002 have worlds; the DW 8 from the HW is closer than 10 between
  // worlds: two planets too close.
  EXPECT_EQ(w.tooClose, 2);
  ASSERT_EQ(w.tooCloseListed.size(), 1u);
  EXPECT_EQ(w.tooCloseListed[0], (std::array<std::int32_t, 2>{2, 4}));
  EXPECT_EQ(w.racesWithoutHome.size(), 10u);
  EXPECT_EQ(w.offMap, 0);

  editor.Move(4, 30, 34.99);  // 4.99 from the S planet: closer than 5 between planets
  editor.Move(5, 100.01, 0);  // off the square
  editor.SetName(1, "S-0400-40");
  w = CheckMap(editor.Report(), 25);
  // Planet 4 has left its home world's neighbourhood, so the pair 2, 4 is gone and 3, 4 takes its
  // place; the count is of planets, not pairs.
  EXPECT_EQ(w.tooClose, 2);
  EXPECT_EQ(w.tooCloseListed[0], (std::array<std::int32_t, 2>{3, 4}));
  EXPECT_EQ(w.offMap, 1);
  EXPECT_EQ(w.offMapListed, std::vector<std::int32_t>{5});
  EXPECT_EQ(w.repeatedNames, 1);
  EXPECT_EQ(w.racesWithoutHome.size(), 11u);  // Race002's only world lost its name's kind
  // One text each for crowding, planets off the map and repeated names, then one for each of the
  // 11 races without a home.
  EXPECT_EQ(WarningTexts(w).size(), 3u + 11u);

  editor.Move(4, 30, 35);  // exactly 5 apart is far enough
  EXPECT_EQ(CheckMap(editor.Report(), 25).tooClose, 0);
}

TEST(EditHelpers, EditedPathAndPlanetsInABox) {
  EXPECT_EQ(EditedReportPath("/g/Kesmor1.rep"), "/g/Kesmor1-edited.rep");
  // Only ".rep" is cut off; another extension stays in the name.
  EXPECT_EQ(EditedReportPath("/g/map.txt"), "/g/map.txt-edited.rep");
  const EditableReport report = ParseEditableReport(Fixture());
  // Corners in any order; the edges count: planets 2 (10, 10), 4 (18, 10), 3 (30, 30).
  EXPECT_EQ(PlanetsInBox(report, 30, 30, 10, 10), (std::vector<std::size_t>{0, 1, 3}));
  // Planets 3 at (30, 30) and 1 at (60, 60) lie just outside opposite corners.
  EXPECT_TRUE(PlanetsInBox(report, 31, 31, 59, 59).empty());
}

TEST(ToMap, GivesTheFiguresTheMapAsSaved) {
  MapEditor editor(ParseEditableReport(Fixture()));
  // Planet 5 was read last, after planet 3. Its new owner must move it ahead of 3 in the Map and
  // give it the Full line, where its resources of 0.50 follow a population and industry of 0.00.
  editor.SetOwner(5, 2);
  const Map map = ToMap(editor.Report());
  ASSERT_EQ(map.planets.size(), 5u);
  EXPECT_EQ(map.size, 100);
  // Report order: Race001's 2 and 4, Race002's 1 and 5, then the uninhabited 3.
  const std::int32_t order[] = {2, 4, 1, 5, 3};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(map.planets[i].number, order[i]) << i;
  EXPECT_EQ(map.planets[3].owner, 2);
  EXPECT_EQ(map.Line(map.planets[3]),
            "5 70.00 20.00 T-0500-50 5.00 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00");
}

}  // namespace
}  // namespace quarnel
