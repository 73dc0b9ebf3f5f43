#include "run/run.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "files/files.h"
#include "mapgen/map.h"
#include "report/lines.h"
#include "report/report.h"
#include "settings/settings.h"
#include "testing/file_faults.h"
#include "testing/run_fakes.h"
#include "testing/temp_dir.h"
#include "testing/test_scale.h"

namespace quarnel {
namespace {

using testing::Counts;
using testing::DefaultFields;
using testing::RunRecorder;
using testing::FaultyFileSystem;
using testing::FileErrorOf;
using testing::FileFaults;
using testing::PathsIn;
using testing::RunRecorder;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A run of `fields` in a fresh folder: the folder, what the run told and what it left.
struct FreshRun {
  explicit FreshRun(const RunFields& fields, const RunOptions& options = {}) {
    outcome = Button2Run(fields, PathsIn(dir.Folder()), RealFileSystem(), options, view.Callbacks());
  }
  TempDir dir;
  RunRecorder view;
  RunOutcome outcome;
};

// The gauge of a whole run: 0, 2, … 80, 100.
std::vector<int> FullProgress() {
  std::vector<int> p;
  for (int v = 0; v <= 80; v += 2) p.push_back(v);
  p.push_back(100);
  return p;
}

// The report file split at CR LF; the file must end with one.
std::vector<std::string> ReportFileLines(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: " << bytes.substr(start);
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Word(const std::string& line, int n) { return GetWord(Blanks(), line, n).value_or(""); }

// The lines of one owner's block in the report (after its column header).
std::vector<std::string> Block(const PackedLines& report, const std::string& owner) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i] != owner + " Planets") continue;
    for (std::size_t j = i + 3; j < report.size() && !report[j].empty(); ++j) {
      lines.emplace_back(report[j]);
    }
  }
  return lines;
}

struct Centre {
  const char* x;
  const char* y;
};

// The one world at the centre of each race's block, named with `prefix`.
void ExpectWorldsAtCentres(const PackedLines& report, const Centre (&centres)[12],
                           const std::string& prefix) {
  for (int race = 1; race <= 12; ++race) {
    const std::string owner = RaceName(race);
    int atCentre = 0;
    for (const auto& line : Block(report, owner)) {
      if (Word(line, 2) == centres[race - 1].x && Word(line, 3) == centres[race - 1].y) {
        ++atCentre;
        EXPECT_EQ(Word(line, 4).rfind(prefix, 0), 0u) << owner << ": " << line;
      }
    }
    EXPECT_EQ(atCentre, 1) << owner;
  }
}

constexpr Centre kDefaultCentres[12] = {
    {"92.50", "57.50"},   {"57.50", "92.50"},   {"207.50", "57.50"}, {"242.50", "92.50"},
    {"242.50", "207.50"}, {"207.50", "242.50"}, {"92.50", "242.50"}, {"57.50", "207.50"},
    {"167.50", "150.00"}, {"132.50", "150.00"}, {"17.50", "0.00"},   {"-17.50", "0.00"},
};

std::string PlayerLineOf(int race, const std::string& values) {
  const std::string name = RaceName(race);
  return name + " 1.00 1.00 1.00 1.00 " + values + " " + name;
}

TEST(RunTest, DefaultRunWritesTheWholeReport) {
  TempDir dir;
  RunRecorder view;
  // The planets placed told only at the end, however slow the machine: the count below is
  // exact.
  RunOptions options;
  options.messageInterval = std::chrono::hours(1);
  const RunOutcome outcome = Button2Run(DefaultFields(), PathsIn(dir.Folder()), RealFileSystem(),
                                        options, view.Callbacks());
  const RunLists& lists = outcome.lists;

  // The planet list: 192 lines numbered 1 to 192 in list order, each with its owner.
  ASSERT_EQ(lists.planets.size(), 192u);
  for (std::size_t i = 0; i < lists.planets.size(); ++i) {
    EXPECT_EQ(Word(std::string(lists.planets.Line(i)), 1), std::to_string(i + 1));
    EXPECT_EQ(lists.planets.Line(i).find("<\\"), std::string::npos) << lists.planets.Line(i);
  }
  // The races are interleaved, not left in generation order.
  EXPECT_FALSE(lists.planets.Owner(0) == 1 && lists.planets.Owner(1) == 1 &&
               lists.planets.Owner(2) == 1);

  // The file is the report list, each line followed by CR LF, the last one too.
  const std::string path = dir.Folder() + "Kesmor1.rep";
  const std::vector<std::string> file = ReportFileLines(path);
  EXPECT_EQ(file, lists.report);
  EXPECT_TRUE(ReadBytes(path).ends_with("\r\n"));

  std::vector<std::string> head = {
      "Orbivex Kesmor1 FULL Report Turn 0 ",
      "",
      "Orbivex version 1.00 - Local kvServer v 1.00",
      "",
      "Size: 300 Planets: 192 Players: 12",
      "",
      "Status of Players (total 24.00 votes)",
      "",
      "N D W S C P I # M V T",
  };
  for (int race = 1; race <= 12; ++race) {
    head.push_back(PlayerLineOf(race, "2000.00 2000.00 3 0.00 2.00"));
  }
  for (const char* line : {"", "Race001 Planets", "", "# X Y N S P I R P $ M C L"}) {
    head.push_back(line);
  }
  ASSERT_GE(file.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(file.begin(), file.begin() + head.size()), head);

  // Each race's block: its three worlds by ascending number; the home world at the centre.
  std::set<int> numbers;
  for (int race = 1; race <= 12; ++race) {
    const auto block = Block(lists.report, RaceName(race));
    ASSERT_EQ(block.size(), 3u) << race;
    for (std::size_t i = 0; i < block.size(); ++i) {
      numbers.insert(std::stoi(Word(block[i], 1)));
      if (i > 0) {
        EXPECT_LT(std::stoi(Word(block[i - 1], 1)), std::stoi(Word(block[i], 1)));
      }
    }
  }
  ExpectWorldsAtCentres(lists.report, kDefaultCentres, "HW-");
  const auto uninhabited = Block(lists.report, std::string(kUninhabited));
  ASSERT_EQ(uninhabited.size(), 12u * 13);
  for (const auto& line : uninhabited) {
    EXPECT_EQ(WordCount(Blanks(), line), 8) << line;
    numbers.insert(std::stoi(Word(line, 1)));
  }
  EXPECT_EQ(numbers.size(), 192u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 192);
  EXPECT_EQ(lists.report.back(), uninhabited.back());

  EXPECT_EQ(view.progressSeen, FullProgress());
  EXPECT_EQ(outcome.confirmation, "Ok. -> " + path);
  EXPECT_TRUE(view.nameField.empty());
  EXPECT_EQ(dir.Listing(), "Kesmor1.rep\nQuarnel.ini\n");
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(outcome.reportPath, path);
  ASSERT_EQ(view.planetsPlaced.size(), 1u);  // only when the clusters are made
  EXPECT_EQ(view.planetsPlaced[0].placed, 192);
  EXPECT_EQ(view.planetsPlaced[0].total, 192);
}

TEST(RunTest, SecondRunReplacesTheReportWithANewMap) {
  TempDir dir;
  const RunOutcome one = Button2Run(DefaultFields(), PathsIn(dir.Folder()), RealFileSystem());
  const std::string first = ReadBytes(dir.Path("Kesmor1.rep"));
  const RunOutcome two = Button2Run(DefaultFields(), PathsIn(dir.Folder()), RealFileSystem());
  const std::string second = ReadBytes(dir.Path("Kesmor1.rep"));
  EXPECT_NE(first, second);
  EXPECT_EQ(two.lists.planets.size(), 192u);
  EXPECT_EQ(ReportFileLines(dir.Path("Kesmor1.rep")), two.lists.report);
  EXPECT_TRUE(one.completed && two.completed);
  EXPECT_NE(one.seed, two.seed);  // a fresh seed for each run without one
}

TEST(RunTest, SettingsAndReportInFoldersOfTheirOwn) {
  TempDir settings, reports;
  const RunOutcome outcome =
      Button2Run(DefaultFields(), RunPaths{settings.Folder(), reports.Folder()}, RealFileSystem());
  EXPECT_EQ(settings.Listing(), "Quarnel.ini\n");
  EXPECT_EQ(reports.Listing(), "Kesmor1.rep\n");
  EXPECT_EQ(outcome.confirmation, "Ok. -> " + reports.Path("Kesmor1.rep"));
  EXPECT_EQ(ReportFileLines(reports.Path("Kesmor1.rep")), outcome.lists.report);
}

TEST(RunTest, RunsWithoutPlanets) {
  struct {
    const char* rc;
    std::int32_t hw, dw;
    const char* playerValues;
  } cases[] = {
      {"19.99", 1, 2, "2000.00 2000.00 3 0.00 2.00"},
      {"25", 0, 0, "0.00 0.00 0 0.00 0.00"},
      {"25", -1, -3, "-2500.00 -2500.00 -4 0.00 -2.50"},
  };
  for (const auto& c : cases) {
    RunFields fields = DefaultFields({.hw = c.hw, .dw = c.dw});
    fields[setting::Rc] = c.rc;
    const FreshRun run(fields);

    EXPECT_TRUE(run.outcome.lists.planets.empty()) << c.rc << " " << c.hw << " " << c.dw;
    const auto file = ReportFileLines(run.dir.Path("Kesmor1.rep"));
    ASSERT_EQ(file.size(), 6u + 3 + 12) << c.rc << " " << c.hw << " " << c.dw;
    EXPECT_EQ(file[4], "Size: 300 Planets: 0 Players: 12");
    EXPECT_EQ(file[20], PlayerLineOf(12, c.playerValues));
    EXPECT_EQ(run.view.progressSeen, FullProgress());
    EXPECT_TRUE(run.outcome.completed);
  }
}

TEST(RunTest, DaughterWorldsWithoutHomeWorlds) {
  const FreshRun run(DefaultFields({.hw = 0, .dw = 2}));
  EXPECT_EQ(run.outcome.lists.planets.size(), 12u * 15);
  ExpectWorldsAtCentres(run.outcome.lists.report, kDefaultCentres, "DW-");
  EXPECT_EQ(run.outcome.lists.report[9], PlayerLineOf(1, "1000.00 1000.00 2 0.00 1.00"));
}

TEST(RunTest, NegativeKcSwapsThePairs) {
  RunFields fields = DefaultFields();
  fields[setting::Kc] = "-0.7";
  const FreshRun run(fields);
  Centre swapped[12];
  for (int i = 0; i < 12; ++i) swapped[i] = kDefaultCentres[i ^ 1];
  ExpectWorldsAtCentres(run.outcome.lists.report, swapped, "HW-");
  EXPECT_NE(ReadBytes(run.dir.Path("Quarnel.ini")).find("Kc=-0.7000\r\n"), std::string::npos);
}

TEST(RunTest, ZeroKcPutsBothClustersOfAPairOnOneCentre) {
  // -k of a zero k is -0.0; the centre is still written "0.00", like its partner's.
  for (const char* kc : {"0", "-0"}) {
    RunFields fields = DefaultFields();
    fields[setting::Kc] = kc;
    const FreshRun run(fields);
    constexpr Centre kShared[12] = {
        {"75.00", "75.00"},   {"75.00", "75.00"},   {"225.00", "75.00"}, {"225.00", "75.00"},
        {"225.00", "225.00"}, {"225.00", "225.00"}, {"75.00", "225.00"}, {"75.00", "225.00"},
        {"150.00", "150.00"}, {"150.00", "150.00"}, {"0.00", "0.00"},    {"0.00", "0.00"},
    };
    ExpectWorldsAtCentres(run.outcome.lists.report, kShared, "HW-");
  }
}

TEST(RunTest, FieldTextsThatAreNotNumbersTakeTheDefaults) {
  struct {
    const char *edit1, *edit2, *edit3;
    const char *sizeLine, *rcLine, *kcLine;
    const char* race1Centre;  // X and Y of Race001's home world
  } cases[] = {
      {"300", "25", "0.7", "SizeMap=300", "Rc=25.00", "Kc=0.7000", "92.50 57.50"},
      {"abc", "x", "0,7", "SizeMap=300", "Rc=25.00", "Kc=0.7000", "92.50 57.50"},
      {"300.9", "25.456", "0.7", "SizeMap=300", "Rc=25.46", "Kc=0.7000", "92.82 57.18"},
      {"-20.5", "30", "1", "SizeMap=-20", "Rc=30.00", "Kc=1.0000", "25.00 -35.00"},
      // A whole part outside the 32-bit range is taken as 300.
      {"1e12", "25", "0.7", "SizeMap=300", "Rc=25.00", "Kc=0.7000", "92.50 57.50"},
      {"-2147483649", "25", "0.7", "SizeMap=300", "Rc=25.00", "Kc=0.7000", "92.50 57.50"},
      {"2147483647.9", "25", "0", "SizeMap=2147483647", "Rc=25.00", "Kc=0.0000",
       "536870911.75 536870911.75"},
  };
  for (const auto& c : cases) {
    RunFields fields = DefaultFields();
    fields[setting::SizeMap] = c.edit1;
    fields[setting::Rc] = c.edit2;
    fields[setting::Kc] = c.edit3;
    const FreshRun run(fields);
    const std::string ini = ReadBytes(run.dir.Path("Quarnel.ini"));
    for (const char* line : {c.sizeLine, c.rcLine, c.kcLine}) {
      EXPECT_NE(ini.find(std::string(line) + "\r\n"), std::string::npos) << c.edit1 << " " << line;
    }
    const std::string size = std::string(c.sizeLine).substr(8);
    EXPECT_EQ(run.outcome.lists.report[4], "Size: " + size + " Planets: 192 Players: 12") << c.edit1;
    int found = 0;
    for (const auto& line : Block(run.outcome.lists.report, "Race001")) {
      if ((Word(line, 2) + " " + Word(line, 3)) == c.race1Centre) ++found;
    }
    EXPECT_EQ(found, 1) << c.edit1 << " " << c.edit2 << " " << c.edit3;
  }
}

TEST(RunTest, GameNameGivesTheReportFile) {
  const std::string cyrillic = "\xC8\xE3\xF0\xE0 \xB9 1";  // "Игра № 1" in Windows-1251
  struct {
    std::string edit4, fileName, title, nameField;
  } cases[] = {
      {"my game", "my_game.rep", "Orbivex my game FULL Report Turn 0 ", ""},
      {"   ", "kesmor1.rep", "Orbivex kesmor1 FULL Report Turn 0 ", "kesmor1"},
      {"", "kesmor1.rep", "Orbivex kesmor1 FULL Report Turn 0 ", "kesmor1"},
      {"  a:b  ", "a_b.rep", "Orbivex a:b FULL Report Turn 0 ", ""},
      {cyrillic, "\u0418\u0433\u0440\u0430_\u2116_1.rep",
       "Orbivex " + cyrillic + " FULL Report Turn 0 ", ""},
      // Control characters go like blanks in the file's name; the report keeps the name. A
      // NUL does not cut the file's name short (it once gave a file "ab" without ".rep").
      {"a\tb\x01" "c\x1b[7mX", "a_b_c_[7mX.rep", "Orbivex a\tb\x01" "c\x1b[7mX FULL Report Turn 0 ",
       ""},
      {std::string("ab\0cd", 5), "ab_cd.rep", "Orbivex " + std::string("ab\0cd", 5) + " FULL Report Turn 0 ",
       ""},
  };
  for (const auto& c : cases) {
    RunFields fields = DefaultFields();
    fields[setting::NameGame] = c.edit4;
    const FreshRun run(fields);
    const std::string path = run.dir.Folder() + c.fileName;
    EXPECT_EQ(run.dir.Listing(), "Quarnel.ini\n" + c.fileName + "\n") << c.edit4;
    const auto file = ReportFileLines(path);
    ASSERT_FALSE(file.empty()) << c.edit4;
    EXPECT_EQ(file[0], c.title);
    EXPECT_EQ(run.outcome.confirmation, "Ok. -> " + path);
    if (c.nameField.empty()) {
      EXPECT_TRUE(run.view.nameField.empty()) << c.edit4;
    } else {
      EXPECT_THAT(run.view.nameField, ::testing::ElementsAre(c.nameField));
    }
  }
}

TEST(RunTest, UnwritableSettingsFileEndsTheRunBeforeAnyCluster) {
  for (const bool readOnlyFile : {false, true}) {
    TempDir dir;
    const std::string ini = dir.Path("Quarnel.ini");
    FileFaults faults;
    faults.fail_create = !readOnlyFile;
    FaultyFileSystem files(faults);
    if (readOnlyFile) {
      WriteBytes(ini, "[Tavi-10]\r\nNameGame=Old\r\n");
      ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
    }
    RunRecorder view;
    EXPECT_EQ(FileErrorOf([&] {
                Button2Run(DefaultFields(), PathsIn(dir.Folder()), files, {}, view.Callbacks());
              }),
              "Unable to write to " + ini)
        << "read-only file " << readOnlyFile;
    EXPECT_EQ(view.progressSeen, std::vector<int>{0});
    EXPECT_TRUE(view.planetsPlaced.empty());
    EXPECT_EQ(dir.Listing(), readOnlyFile ? "Quarnel.ini\n" : "");
  }
}

TEST(RunTest, ReportThatCannotBeCreated) {
  TempDir dir;
  const std::string path = dir.Folder() + "Kesmor1.rep";
  std::filesystem::create_directory(path);
  RunRecorder view;
  EXPECT_EQ(FileErrorOf([&] {
              Button2Run(DefaultFields(), PathsIn(dir.Folder()), RealFileSystem(), {},
                         view.Callbacks());
            }),
            "Cannot create file " + path);
  EXPECT_EQ(view.progress, 80);
  EXPECT_NE(ReadBytes(dir.Path("Quarnel.ini")).find("CountT=5\r\n"), std::string::npos);
}

TEST(RunTest, FailedWriteLeavesTheOlderReport) {
  TempDir dir;
  const std::string path = dir.Path("Kesmor1.rep");
  WriteBytes(path, "older report\r\n");
  FileFaults faults;
  faults.fail_write_at = 1000;  // the settings file is shorter; the report is not
  FaultyFileSystem files(faults);
  RunRecorder view;
  EXPECT_EQ(FileErrorOf([&] {
              Button2Run(DefaultFields(), PathsIn(dir.Folder()), files, {}, view.Callbacks());
            }),
            "Stream write error");
  EXPECT_EQ(ReadBytes(path), "older report\r\n");
  EXPECT_EQ(dir.Listing(), "Kesmor1.rep\nQuarnel.ini\n");
  EXPECT_EQ(view.progress, 80);
}

TEST(RunTest, TooManyPlanetsAreRefusedBeforeAnythingIsStored) {
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  struct {
    Counts counts;
    const char* count;
  } refused[] = {
      {{.t = 83334 - 11}, "1000008"},
      {{.hw = 0, .dw = 0, .s = max, .b = 0, .n = max, .r = -5, .t = 0}, "51539607528"},
      {{max, max, max, max, max, max, max}, "180388626348"},
  };
  for (const bool olderFile : {false, true}) {
    for (const auto& c : refused) {
      TempDir dir;
      const std::string older = "[Tavi-10]\r\nNameGame=Older\r\nCountT=7\r\n";
      if (olderFile) WriteBytes(dir.Path("Quarnel.ini"), older);
      RunRecorder view;
      try {
        Button2Run(DefaultFields(c.counts), PathsIn(dir.Folder()), RealFileSystem(), {},
                   view.Callbacks());
        ADD_FAILURE() << "no error for " << c.count;
      } catch (const RunError& e) {
        EXPECT_EQ(e.refusal(), Refusal::kTooManyPlanets);
        EXPECT_EQ(std::to_string(e.planned()), c.count);
      }
      EXPECT_EQ(view.progressSeen, std::vector<int>{0});
      EXPECT_TRUE(view.planetsPlaced.empty());
      // Nothing is stored: the settings file stays as it was, or absent.
      EXPECT_EQ(dir.Listing(), olderFile ? "Quarnel.ini\n" : "") << c.count;
      if (olderFile) {
        EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), older);
      }
    }
  }

  // 12 x 83333 = 999996 is allowed (Rc 19.99 keeps the test quick: no cluster is made),
  // and so is any number of negative counts.
  const struct {
    const char* rc;
    Counts counts;
  } allowed[] = {
      {"19.99", {.t = 83333 - 11}},
      {"25", {.t = std::numeric_limits<std::int32_t>::min()}},
  };
  for (const auto& c : allowed) {
    RunFields fields = DefaultFields(c.counts);
    fields[setting::Rc] = c.rc;
    const FreshRun run(fields);
    EXPECT_EQ(run.view.progress, 100) << c.rc;
    EXPECT_TRUE(run.outcome.completed) << c.rc;
  }
}

// The same draws give the same report, byte for byte, and the same lists, whether the
// spacing tests scan the lines or use the index, on one thread or on twelve.
TEST(RunTest, IndexedAndScanningSpacingWriteTheSameReport) {
  struct {
    const char *size, *rc, *kc;
    Counts counts;
  } cases[] = {
      {"300", "25", "0.7", {}},            // the defaults
      {"300", "25", "0.7", {.t = 60}},     // crowded clusters
      {"300", "20", "0.7", {.t = 20}},     // the smallest cluster size
      {"300", "25", "-0.7", {}},           // pairs swapped
      {"300", "25", "0", {}},              // pairs on one centre
      {"100000", "20", "0.7", {.t = 10}},  // centres beyond 1001 periods
      {"300", "1000", "0.7", {}},          // a large cluster size
      // Negative coordinates, daughter worlds only.
      {"-400", "25.456", "1.5", {.hw = 0, .dw = 3, .s = 1, .b = 1, .n = 1, .r = 1, .t = 5}},
      // Worlds only.
      {"300", "25", "0.7", {.hw = 2, .dw = 2, .s = 0, .b = 0, .n = 0, .r = 0, .t = 0}},
      // Home worlds only, a negative count.
      {"300", "25", "0.7", {.hw = 3, .dw = 0, .s = 2, .b = 0, .n = -1, .r = 1, .t = 8}},
  };
  const std::vector<std::uint64_t> seeds =
      quarnel::testing::Scaled<std::vector<std::uint64_t>>({1, 2}, {1});
  for (const auto& c : cases) {
    for (std::uint64_t seed : seeds) {
      std::string reports[2];
      RunLists lists[2];
      const SpacingSearch searches[2] = {SpacingSearch::kIndexed, SpacingSearch::kScan};
      const unsigned threads[2] = {12, 1};
      for (int i = 0; i < 2; ++i) {
        RunFields fields = DefaultFields(c.counts);
        fields[setting::SizeMap] = c.size;
        fields[setting::Rc] = c.rc;
        fields[setting::Kc] = c.kc;
        fields.seed = std::to_string(seed);
        RunOptions options;
        options.search = searches[i];
        options.threads = threads[i];
        const FreshRun run(fields, options);
        EXPECT_EQ(run.outcome.seed, seed);
        reports[i] = ReadBytes(run.dir.Folder() + "Kesmor1.rep");
        lists[i] = run.outcome.lists;
      }
      const std::string label = std::string("size ") + c.size + " rc " + c.rc + " kc " + c.kc +
                                " T " + std::to_string(c.counts.t) + " seed " +
                                std::to_string(seed);
      EXPECT_GT(lists[0].report.size(), 20u) << label;
      EXPECT_TRUE(reports[0] == reports[1]) << label;
      EXPECT_EQ(lists[0].planets, lists[1].planets) << label;
      EXPECT_EQ(lists[0].players, lists[1].players) << label;
    }
  }
}

// While the clusters are made the run tells the planets placed so far, and the planets made
// at the end. The gauge follows the share placed (on many threads every cluster finishes near
// the end, so the clusters finished alone would keep it near 0), never goes back, and stands
// at 24 when the clusters are made; the report's steps then move it as without those calls.
TEST(RunTest, TellsThePlanetsPlacedAndMovesTheGaugeWhileTheClustersAreMade) {
  for (const unsigned threads : {1u, 12u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    RunOptions options;
    options.messageInterval = std::chrono::milliseconds(0);  // as often as it can
    options.threads = threads;
    TempDir dir;
    RunRecorder view;
    std::vector<int> atPlaced;  // the gauge as each call with the planets placed comes
    RunCallbacks callbacks = view.Callbacks();
    callbacks.planetsPlaced = [&](std::int64_t placed, std::int64_t total) {
      view.planetsPlaced.push_back({placed, total});
      atPlaced.push_back(view.progress);
    };
    Button2Run(DefaultFields({.t = 500}), PathsIn(dir.Folder()), RealFileSystem(), options,
               callbacks);
    const auto& placed = view.planetsPlaced;
    ASSERT_GT(placed.size(), 2u);
    for (std::size_t i = 0; i < placed.size(); ++i) {
      SCOPED_TRACE(std::to_string(placed[i].placed) + " placed, gauge " +
                   std::to_string(atPlaced[i]));
      EXPECT_EQ(placed[i].total, 12 * 511);
      EXPECT_LE(placed[i].placed, placed[i].total);
      if (i > 0) {
        EXPECT_GE(placed[i].placed, placed[i - 1].placed);
      }
      // The share of 24, to the point below it; the last call (all made) at 24.
      EXPECT_EQ(atPlaced[i], 24 * placed[i].placed / placed[i].total);
    }
    EXPECT_EQ(placed.back().placed, 12 * 511);  // the last call: all made
    // From 0, never back; after the clusters exactly the steps' values.
    const std::vector<int>& seen = view.progressSeen;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    const std::vector<int> steps = FullProgress();
    const auto after = std::find(seen.begin(), seen.end(), 24);
    ASSERT_NE(after, seen.end());
    EXPECT_EQ(std::vector<int>(after, seen.end()),
              std::vector<int>(steps.begin() + 12, steps.end()));
  }
}

// The path to the golden report: committed bytes of the run below, a small map whose every
// byte follows from the seed. A change to the derivation of the streams, the order of the
// draws or any line format shows here first.
std::string GoldenPath() { return std::string(QUARNEL_TESTDATA_DIR) + "/golden_seed_20240611.rep"; }

RunFields GoldenFields() {
  RunFields fields = DefaultFields({2, 2, 2, 2, 2, 2, 2});
  fields[setting::NameGame] = "Golden";
  fields.seed = "20240611";
  return fields;
}

TEST(RunTest, GoldenReportForAFixedSeed) {
  const FreshRun run(GoldenFields());
  const std::string report = ReadBytes(run.dir.Path("Golden.rep"));
  if (std::getenv("QUARNEL_WRITE_GOLDEN") != nullptr) WriteBytes(GoldenPath(), report);
  const std::string golden = ReadBytes(GoldenPath());
  ASSERT_FALSE(golden.empty()) << GoldenPath();
  EXPECT_EQ(report, golden);  // the bytes, shown line by line when they differ
  EXPECT_NE(report.find("\r\nSize: 300 Planets: 168 Players: 12\r\n"), std::string::npos);
}

// What another program gets from the same values and seed without the window and the file:
// the values as the settings file gives them back (AsStored), the map and its report.
TEST(RunTest, StoredValuesMapAndReportGiveTheRunsBytes) {
  struct {
    const char *edit1, *edit2, *edit3, *edit4;
    const char* seed;
  } cases[] = {
      {"300", "25", "0.7", "Kesmor1", "1"},
      {"300.9", "25.456", "0.71234", "  my game  ", "18446744073709551615"},
      {"abc", "x", "0,7", "", "0"},
      {"-400", "20.004", "-1.23456", "\xC8\xE3\xF0\xE0", " 77 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit4);
    RunFields fields = DefaultFields({.t = 40});
    fields[setting::SizeMap] = c.edit1;
    fields[setting::Rc] = c.edit2;
    fields[setting::Kc] = c.edit3;
    fields[setting::NameGame] = c.edit4;
    fields.seed = c.seed;
    const FreshRun run(fields);
    const Settings values = AsStored(SettingsFromFields(fields));
    const GeneratedMap map = GenerateMap(values, *ParseSeed(c.seed));
    std::string bytes;
    for (const std::string_view line : AssembleReport(values, map))
      bytes.append(line).append("\r\n");
    EXPECT_TRUE(ReadBytes(run.outcome.reportPath) == bytes);
    EXPECT_EQ(ReportPath(run.dir.Folder(), values.NameGame), run.outcome.reportPath);
  }
}

// The report as the plain steps assemble it, one owner after the other over the whole list.
TextLines ReferenceReport(const Settings& s, const GeneratedMap& map) {
  TextLines report, players;
  const TextLines tagged = map.planets.TaggedLines();
  WriteReportHeader(report, s.NameGame, 0, "", s.SizeMap,
                    static_cast<std::int32_t>(map.planets.size()), kRaces);
  PlayerFields player;
  player.drive = player.weapons = player.shields = player.cargo = 1;
  player.population = s.CountHW * 1000.0 + s.CountDW * 500.0;
  player.industry = s.CountHW * 1000.0 + s.CountDW * 500.0;
  player.planets = s.CountHW + s.CountDW;
  for (int race = 1; race <= kRaces; ++race) {
    player.name = player.t = RaceName(race);
    players.push_back(FormatPlayerLine(player));
  }
  WritePlayersStatus(report, players);
  for (int owner = 1; owner <= kRaces + 1; ++owner) {
    const std::string name = owner <= kRaces ? RaceName(owner) : std::string(kUninhabited);
    SelectOwnerLines(&tagged, &players, name);
    WriteOwnerPlanets(report, players, name,
                      owner <= kRaces ? PlanetLineKind::Full : PlanetLineKind::Brief);
  }
  return report;
}

// Split over threads, the owner blocks are those of the plain steps: maps whose lists are
// long enough to be split, with and without uninhabited planets, the steps called back as on
// one thread, and every line told final as it is in the end.
TEST(AssembleReportTest, EveryThreadCountGivesTheReportOfThePlainSteps) {
  Settings crowded;
  crowded.CountT = 3000;
  crowded.CountN = 20;
  Settings worldsOnly;  // no uninhabited planet: no block of them at all
  worldsOnly.CountDW = 900;
  worldsOnly.CountS = worldsOnly.CountB = worldsOnly.CountN = worldsOnly.CountR = 0;
  worldsOnly.CountT = 0;
  for (const Settings& s : {crowded, worldsOnly}) {
    const GeneratedMap map = GenerateMap(s, 11);
    const TextLines expected = ReferenceReport(s, map);
    const bool uninhabited = s.CountT > 0;
    ASSERT_EQ(expected.size(), 6u + 3 + 12 + (12 + uninhabited) * 4 + map.planets.size());
    for (const unsigned threads : {1u, 2u, 5u, 12u}) {
      int steps = 0, selections = 0;
      TextLines players;
      ReportSteps callbacks;
      callbacks.threads = threads;
      callbacks.players = &players;
      callbacks.afterStep = [&] { ++steps; };
      callbacks.afterSelection = [&] { ++selections; };
      // The lines told final, as they stood when told: the report's lines in the end.
      TextLines told;
      callbacks.linesFinal = [&](const PackedLines& report, std::size_t finalLines) {
        ASSERT_GE(finalLines, told.size());
        ASSERT_LE(finalLines, report.size());
        for (std::size_t i = told.size(); i < finalLines; ++i) told.emplace_back(report[i]);
      };
      EXPECT_TRUE(AssembleReport(s, map, callbacks) == expected) << threads << " threads";
      EXPECT_EQ(told, expected) << threads << " threads";
      EXPECT_EQ(steps, 1 + 12 + 1 + 13);
      EXPECT_EQ(selections, 13);
      EXPECT_EQ(players.size(), 12u);  // the player lines
    }
  }
}

TEST(RunTest, ATypedSeedMakesTheMapOfThatSeedAgain) {
  TempDir dir;
  RunFields fields = DefaultFields({.t = 30});
  const RunOutcome fresh = Button2Run(fields, PathsIn(dir.Folder()), RealFileSystem());
  const std::string first = ReadBytes(dir.Path("Kesmor1.rep"));
  fields.seed = "  " + std::to_string(fresh.seed) + "\t";
  const RunOutcome typed = Button2Run(fields, PathsIn(dir.Folder()), RealFileSystem());
  EXPECT_EQ(typed.seed, fresh.seed);
  EXPECT_TRUE(ReadBytes(dir.Path("Kesmor1.rep")) == first);
  // The seeds a run takes when none is typed come from the run's source of fresh seeds.
  RunOptions options;
  options.freshSeed = [] { return std::uint64_t{99}; };
  fields.seed = " ";
  EXPECT_EQ(Button2Run(fields, PathsIn(dir.Folder()), RealFileSystem(), options).seed, 99u);
  fields.seed = "99";
  const std::string ninetyNine = ReadBytes(dir.Path("Kesmor1.rep"));
  Button2Run(fields, PathsIn(dir.Folder()), RealFileSystem());
  EXPECT_TRUE(ReadBytes(dir.Path("Kesmor1.rep")) == ninetyNine);
}

TEST(RunTest, ASeedTextThatIsNoSeedStopsTheRunBeforeAnything) {
  for (const char* text : {"-1", "18446744073709551616", "99999999999999999999", "1.5", "abc",
                           "1 2", "+5", "0x10", "\xB9", "1e3"}) {
    SCOPED_TRACE(text);
    TempDir dir;
    RunRecorder view;
    RunFields fields = DefaultFields();
    fields[setting::NameGame] = "";  // not even the name field is filled in
    fields.seed = text;
    try {
      Button2Run(fields, PathsIn(dir.Folder()), RealFileSystem(), {}, view.Callbacks());
      ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.refusal(), Refusal::kBadSeed);
    }
    EXPECT_EQ(view.progressSeen, std::vector<int>{0});
    EXPECT_TRUE(view.nameField.empty());
    EXPECT_EQ(dir.Listing(), "");
  }
}

TEST(ParseSeedTest, DigitsWithBlanksAround) {
  struct {
    const char* text;
    std::optional<std::uint64_t> seed;
  } cases[] = {
      {"0", 0},
      {"007", 7},
      {" \t42\t ", 42},
      {"18446744073709551615", 18446744073709551615u},
      {"00018446744073709551615", 18446744073709551615u},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-0", std::nullopt},
      {"4 2", std::nullopt},
      {"42\r", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSeed(c.text), c.seed) << c.text;
}

// A run dropped through its cancel flag, wherever it is, writes no report: an older one
// stays as it was, no temporary file is left, nothing is confirmed.
TEST(RunTest, CancelledRunWritesNoReport) {
  // The cancel flag is raised when the gauge first reaches this value or passes it (during
  // the clusters it may step over a value when the machine is slow).
  for (const int at : {2, 24, 26, 28, 54, 70, 80}) {
    SCOPED_TRACE(at);
    TempDir dir;
    const std::string older = "older report\r\n";
    WriteBytes(dir.Path("Kesmor1.rep"), older);
    std::atomic<bool> cancel{false};
    int raisedAt = 0;
    RunRecorder view;
    view.onProgress = [&cancel, &raisedAt, at](int value) {
      if (value >= at && !cancel) {
        cancel = true;
        raisedAt = value;
      }
    };
    RunOptions options;
    options.threads = 2;
    const RunOutcome outcome = Button2Run(DefaultFields({.t = 300}), PathsIn(dir.Folder()),
                                          RealFileSystem(), options, view.Callbacks(&cancel));
    EXPECT_FALSE(outcome.completed);
    EXPECT_LT(raisedAt, 100);
    EXPECT_EQ(view.progressSeen.back(), raisedAt);
    EXPECT_TRUE(outcome.confirmation.empty());
    EXPECT_EQ(ReadBytes(dir.Path("Kesmor1.rep")), older);
    EXPECT_EQ(dir.Listing(), "Kesmor1.rep\nQuarnel.ini\n");
  }
}

TEST(SaveReportTest, CancelledSaveLeavesTheOlderFile) {
  TempDir dir;
  const std::string path = dir.Path("Kesmor1.rep");
  WriteBytes(path, "older\r\n");
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(SaveReport(path, TextLines{"newer"}, RealFileSystem(), &cancel));
  EXPECT_EQ(ReadBytes(path), "older\r\n");
  EXPECT_EQ(dir.Listing(), "Kesmor1.rep\n");
  cancel = false;
  EXPECT_TRUE(SaveReport(path, TextLines{"newer", ""}, RealFileSystem(), &cancel));
  EXPECT_EQ(ReadBytes(path), "newer\r\n\r\n");
}

}  // namespace
}  // namespace quarnel
