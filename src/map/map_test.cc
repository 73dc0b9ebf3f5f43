/*
 * Checks that a map comes out the same whichever way it is made: from a run's planet list, from
 * report text, or from a report file on disk. Small inputs are compared with planets written out
 * by hand. Larger or odder ones are read twice, by the plain line-after-line reader and by the one
 * that works in pieces, and the two maps must agree in every field. The later tests cover how
 * readings end early: a stop request, a file without planets, and a path that cannot be read or is
 * over the size limit.
 */
#include "map/map.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "map/report_reader.h"
#include "mapgen/map.h"
#include "run/run.h"
#include "testing/file_faults.h"
#include "testing/run_fakes.h"
#include "testing/temp_dir.h"
#include "text/text.h"

namespace quarnel {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// One planet as "owner kind number X Y size resources name".
std::vector<std::string> Describe(const Map& map) {
  // Numbers are written with two decimals, so 412.374 and 412.37 give the same text here;
  // ExpectSameMap is the strict comparison.
  std::vector<std::string> out;
  for (const Planet& p : map.planets) {
    out.push_back(OwnerName(p.owner) + " " + std::string(KindPrefix(p.kind)) + " " +
                  std::to_string(p.number) + " " + RealToText(p.x, 2) + " " + RealToText(p.y, 2) +
                  " " + RealToText(p.size, 2) + " " + RealToText(p.resources, 2) + " " +
                  std::string(map.Name(p)));
  }
  return out;
}

// The edge cases of the prefix rule: "N-" is enough for a kind, with nothing after the dash; "HW"
// has no dash, "-HW-1" has an empty prefix, "HWX" only begins with a known one, and "hw" differs
// in case, so these four are unknown.
TEST(MapTest, KindsAndOwnersByName) {
  const struct {
    const char* name;
    PlanetKind kind;
  } kinds[] = {
      {"HW-0123-45", PlanetKind::kHomeWorld},
      {"DW-0100-10", PlanetKind::kDaughterWorld},
      {"S-9998-98", PlanetKind::kSuper},
      {"B-1-2", PlanetKind::kBig},
      {"N-", PlanetKind::kNormal},
      {"R-0100-10", PlanetKind::kRich},
      {"T-0100-10", PlanetKind::kTrash},
      {"Q-0100-10", PlanetKind::kUnknown},
      {"hw-0100-10", PlanetKind::kUnknown},
      {"HWX-0100-10", PlanetKind::kUnknown},
      {"HW", PlanetKind::kUnknown},
      {"-HW-1", PlanetKind::kUnknown},
  };
  for (const auto& c : kinds) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KindOfName(c.name), c.kind);
  }
  // Only the exact spelling is an owner: three digits from 001 to 012. "Race+01" has the right
  // length and would pass a number parser that takes a sign, so it has to be refused by its
  // characters; a blank after "Uninhabited" is refused too.
  const struct {
    const char* name;
    std::optional<int> owner;
  } owners[] = {
      {"Race001", 1},  {"Race012", 12}, {"Uninhabited", kUninhabitedOwner},
      {"Race000", {}}, {"Race013", {}}, {"Race01", {}},
      {"Race+01", {}}, {"race001", {}}, {"Uninhabited ", {}},
  };
  for (const auto& c : owners) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OwnerOfName(c.name), c.owner);
    // Where a name is accepted, its number must lead back to the same text; refused names have no
    // number to try.
    if (c.owner) {
      EXPECT_EQ(OwnerName(*c.owner), c.name);
    }
  }
  // 13 is one past kRaceCount: such a number has an empty name.
  EXPECT_EQ(OwnerName(13), "");
}

// The input order is 1, 2, 3 and the expected order is 3, 2, 1: Race001's planet first, then
// Race002's, and the uninhabited one last although it was listed first. The line numbered 6 has an
// owner but no fourth word to be a name, so it adds to skippedLines and leaves no planet.
TEST(MapTest, FromRunPutsPlanetsInReportOrderWithTheirReportLines) {
  const PlanetList lines = PlanetListOfTagged({
      "1 5.00 6.00 T-0100-10 3.00 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00 <\\Uninhabited\\>",
      "2 92.50 57.50 HW-0123-45 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00 "
      "<\\Race002\\>",
      "3 -17.50 0.00 DW-0200-20 500.00 500.00 500.00 10.00 Drive 0.00 0.00 0.00 500.00 "
      "<\\Race001\\>",
      "6 1.00 2.00 <\\Race003\\>",  // no name
  });
  PerRace unspaced{};
  unspaced[0] = 2;
  const Map map = MapFromRun(lines, 300, 25, unspaced);
  EXPECT_EQ(map.size, 300);
  EXPECT_EQ(map.clusterSize, 25);
  EXPECT_EQ(map.unspaced, unspaced);
  EXPECT_EQ(map.skippedLines, 1);
  EXPECT_THAT(Describe(map),
              ::testing::ElementsAre("Race001 DW 3 -17.50 0.00 500.00 10.00 DW-0200-20",
                                     "Race002 HW 2 92.50 57.50 1000.00 10.00 HW-0123-45",
                                     "Uninhabited T 1 5.00 6.00 3.00 0.50 T-0100-10"));
  EXPECT_EQ(map.Line(map.planets[0]),
            "3 -17.50 0.00 DW-0200-20 500.00 500.00 500.00 10.00 Drive 0.00 0.00 0.00 500.00");
  // The uninhabited planet's line is rewritten from 13 columns to 8: the resources, the eighth
  // word of the full line (0.50), move up to stand right after the size (3.00).
  EXPECT_EQ(map.Line(map.planets[2]), "1 5.00 6.00 T-0100-10 3.00 0.50 0.00 0.00");
}

// Every field of two maps, the planets' numbers bit for bit.
void ExpectSameMap(const Map& a, const Map& b) {
  // Bytes are compared because == would call 0.00 and -0.00 equal, though they are written
  // differently in a report, and would call two identical NaNs different.
  EXPECT_EQ(std::memcmp(&a.size, &b.size, sizeof a.size), 0);
  EXPECT_EQ(a.clusterSize, b.clusterSize);
  EXPECT_EQ(a.unspaced, b.unspaced);
  EXPECT_EQ(a.declaredPlanets, b.declaredPlanets);
  EXPECT_EQ(a.skippedLines, b.skippedLines);
  // Compared inside EXPECT_TRUE so that a mismatch prints just a false, not two texts that can run
  // to thousands of lines.
  EXPECT_TRUE(a.text == b.text);
  // The loop below indexes both lists by the length of the first, so unequal lengths have to end
  // the comparison here. ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(a.planets.size(), b.planets.size());
  for (std::size_t i = 0; i < a.planets.size(); ++i) {
    const Planet &p = a.planets[i], &q = b.planets[i];
    const auto same = [](double u, double v) { return std::memcmp(&u, &v, sizeof u) == 0; };
    // nameAt and lineAt are compared as well, so both maps must lay out their text alike; equal
    // names and lines at other offsets would count as a difference.
    if (p.number != q.number || p.kind != q.kind || p.owner != q.owner || p.nameAt != q.nameAt ||
        p.lineAt != q.lineAt || !same(p.x, q.x) || !same(p.y, q.y) || !same(p.size, q.size) ||
        !same(p.resources, q.resources)) {
      // Stops at the first planet that differs, since one misplaced offset would usually make all
      // the later planets differ too.
      ADD_FAILURE() << "planet " << i << ": " << a.Line(p) << " | " << b.Line(q);
      return;
    }
  }
}

// A run's lists with odd lines among them: each form of word that is or is not as the
// report writes it, lines without a name, and enough lines for several pieces.
TEST(MapTest, FromRunIsTheMapOfItsPlainReading) {
  // No expected values are given for these lines: the test asks only that both readings treat them
  // alike. Among them, 2147483648 is one more than Planet::number can hold, 1e309 is beyond the
  // range of a double, and -0 has a sign that a careless shortcut would lose.
  const char* const odd[] = {
      "7 1.00 2.00 N-1 3.00 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00 <\\Race003\\>",
      "007 1.00 2.00 N-2 3.00 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00 <\\Race003\\>",
      "8 1.5 2 N-3 3e2 0.00 0.00 .5 Drive 0.00 0.00 0.00 0.00 <\\Uninhabited\\>",
      "9 -0.00 -0 N-4 0.00 0.00 0.00 -0.00 Drive 0.00 0.00 0.00 0.00 <\\Uninhabited\\>",
      "10 1234567890123.45 12345678901234.56 N-5 1e308 1e309 0 0 D 0 0 0 0 <\\Race001\\>",
      "11\t1.00  2.00 N-6 3.00 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00 extra <\\Race012\\>",
      "  12 1.00 2.00 N-7 <\\Uninhabited\\>",
      "13 x y N-8 abc 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00 <\\Race002\\>",
      "2147483648 1.00 2.00 N-9 3.00 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00 <\\Race002\\>",
      "-5 1.00 2.00 N-10 3.00 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00 <\\Uninhabited\\>",
      "14 1.00 2.00 <\\Race003\\>",
      " <\\Uninhabited\\>",
  };
  const struct {
    std::int32_t trash;
    int copies;  // of the run's list, one after the other
  } cases[] = {{0, 1}, {20, 3}, {300, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.trash) + " trash, " + std::to_string(c.copies) + " copies");
    Settings s;
    s.CountT = c.trash;
    const PlanetList run = GenerateMap(s, 5).planets;
    PlanetList lines;
    for (int k = 0; k < c.copies; ++k) {
      for (std::size_t i = 0; i < run.size(); ++i) {
        lines.Append(run.Line(i), run.Owner(i));
        if (i % 97 == 0) {
          const std::optional<SplitLine> line = SplitOwnerTag(odd[(i / 97 + k) % std::size(odd)]);
          // Every odd line must end in an owner tag that splits off; without this check a mistyped
          // entry would be dereferenced as an empty optional.
          ASSERT_TRUE(line);
          lines.Append(line->line, line->owner);
        }
      }
    }
    PerRace unspaced{};
    unspaced[3] = 4;
    ExpectSameMap(MapFromRun(lines, 300, 25, unspaced), MapFromRunPlain(lines, 300, 25, unspaced));
  }
  // Odd lines with no ordinary ones between them, and after that an empty list, which must also
  // give equal maps.
  const PlanetList oddOnly = PlanetListOfTagged(TextLines(std::begin(odd), std::end(odd)));
  ExpectSameMap(MapFromRun(oddOnly, 10, 2), MapFromRunPlain(oddOnly, 10, 2));
  ExpectSameMap(MapFromRun({}, 10, 2), MapFromRunPlain({}, 10, 2));
}

// A run's report, read from disk, is the map of the run's own planet list.
TEST(MapTest, ReportOfARunReadsBackToTheRunsMap) {
  const struct {
    const char* size;
    const char* rc;
    std::int32_t counts[7];  // HW, DW, S, B, N, R, T
  } cases[] = {
      {"300", "25", {1, 2, 1, 2, 3, 2, 5}},  // the defaults: Race012's home at -17.50
      {"1000", "60", {2, 3, 4, 4, 10, 4, 30}},
      {"50", "20", {0, 1, 0, 0, 0, 0, 0}},  // daughter worlds only, no uninhabited block
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " " + c.rc);
    // A fresh folder for each case, because every run writes its report under the same name,
    // Trip.rep, taken from NameGame.
    TempDir dir;
    RunFields fields;
    fields[setting::SizeMap] = c.size;
    fields[setting::Rc] = c.rc;
    fields[setting::Kc] = "0.7";
    fields[setting::NameGame] = "Trip";
    fields.SetCount(setting::CountHW, c.counts[0]);
    fields.SetCount(setting::CountDW, c.counts[1]);
    fields.SetCount(setting::CountS, c.counts[2]);
    fields.SetCount(setting::CountB, c.counts[3]);
    fields.SetCount(setting::CountN, c.counts[4]);
    fields.SetCount(setting::CountR, c.counts[5]);
    fields.SetCount(setting::CountT, c.counts[6]);
    fields.seed = "11";
    const RunLists lists = Button2Run(fields, {dir.Folder(), dir.Folder()}, RealFileSystem()).lists;

    const Map fromRun = MapFromRun(lists.planets, TextToReal(c.size, 0), TextToReal(c.rc, 0));
    const Map read = ReadReportFile(dir.Path("Trip.rep"), RealFileSystem());
    EXPECT_EQ(fromRun.skippedLines, 0);
    EXPECT_EQ(read.skippedLines, 0);
    EXPECT_EQ(read.declaredPlanets, static_cast<std::int64_t>(lists.planets.size()));
    EXPECT_EQ(read.planets.size(), lists.planets.size());
    // ExpectSameMap would fail here by design: only the run's map knows its cluster size and only
    // the read one has a declared count. SamePlanets leaves those fields out and compares
    // positions to two decimals, which is all the report keeps of them.
    EXPECT_TRUE(SamePlanets(fromRun, read));
    EXPECT_FALSE(read.clusterSize);
    EXPECT_FALSE(read.unspaced);
    // Every report line of the map is a line of the report.
    for (const Planet& p : read.planets) {
      ASSERT_NE(std::find(lists.report.begin(), lists.report.end(), read.Line(p)),
                lists.report.end());
    }
  }
}

// The header and blocks that the cases below share, with CR LF line ends.
std::string Report(const std::string& blocks) {
  // The header declares 3 planets whatever blocks are added, so a test can tell the declared count
  // from the number of planets read. The status row starts with "Race001" but is no block title;
  // the case without blocks shows that it yields neither a planet nor a skipped line.
  return "Orbivex G FULL Report Turn 0 \r\n\r\nOrbivex version 1.00 - Local kvServer v 1.00\r\n"
         "\r\nSize: 300 Planets: 3 Players: 12\r\n\r\nStatus of Players (total 2.00 votes)\r\n"
         "\r\nN D W S C P I # M V T\r\n"
         "Race001 1.00 1.00 1.00 1.00 2000.00 2000.00 3 0.00 2.00 Race001\r\n" +
         blocks;
}

// A race's block has 13 columns, the uninhabited block below only 8. Each constant starts with a
// line end, which gives the empty line before the title when the blocks are joined.
const char kRace1[] =
    "\r\nRace001 Planets\r\n\r\n# X Y N S P I R P $ M C L\r\n"
    "1 92.50 57.50 HW-0123-45 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00\r\n";
const char kUninhabited[] =
    "\r\nUninhabited Planets\r\n\r\n# X Y N S R $ M\r\n"
    "17 101.25 63.80 B-4821-17 412.37 3.50 0.00 0.00\r\n";
// The planets of the two blocks above in the form Describe writes; change them together.
const char kHome1[] = "Race001 HW 1 92.50 57.50 1000.00 10.00 HW-0123-45";
const char kBig17[] = "Uninhabited B 17 101.25 63.80 412.37 3.50 B-4821-17";

std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The samples hold LF only as part of CR LF, so dropping it leaves exactly one CR for each line
// end.
std::string CrOnly(std::string text) {
  std::erase(text, '\n');
  return text;
}

TEST(ReportReaderTest, ReadsATableOfReports) {
  // In the mixed case the first part ends in CR and the second begins with LF, so the two join
  // into one CR LF and the empty line between the blocks is gone. The title "Uninhabited Planets"
  // then directly follows a planet line, and must still open its block without being counted as
  // skipped. In the case of foreign lines, the row of eight numbers under "Ships" is not counted,
  // because the empty line before it has ended the race's block.
  const struct {
    const char* name;
    std::string bytes;
    double size;
    std::vector<std::string> planets;
    std::int64_t skipped;
  } cases[] = {
      {"written by the program",
       Report(std::string(kRace1) + kUninhabited),
       300,
       {kHome1, kBig17},
       0},
      {"LF only", WithoutCr(Report(std::string(kRace1) + kUninhabited)), 300, {kHome1, kBig17}, 0},
      {"CR only", CrOnly(Report(std::string(kRace1) + kUninhabited)), 300, {kHome1, kBig17}, 0},
      {"CR, LF and CR LF mixed",
       CrOnly(Report(kRace1)) + WithoutCr(kUninhabited), 300, {kHome1, kBig17}, 0},
      {"numbers in other forms",
       Report("\r\nUninhabited Planets\r\n\r\n# X Y N S R $ M\r\n"
              "17 1e2 .5 B-4821-17 +412.374 1234567890123456.5 0.00 0.00\r\n"
              "18 -0.00 7. T-1 2.00 -0.50 0.00 0.00\r\n"
              "19 00000000000000000000000000000012.50 1 T-2 1 1 0 0\r\n"),
       300,
       {"Uninhabited B 17 100.00 0.50 412.37 1234567890123456.50 B-4821-17",
        "Uninhabited T 18 -0.00 7.00 2.00 -0.50 T-1",
        "Uninhabited T 19 12.50 1.00 1.00 1.00 T-2"},
       0},
      {"last line without its line end",
       Report(std::string(kRace1) + "\r\nUninhabited Planets\r\n\r\n# X Y N S R $ M\r\n"
                                    "17 101.25 63.80 B-4821-17 412.37 3.50 0.00 0.00"),
       300,
       {kHome1, kBig17},
       0},
      {"truncated last line",
       Report(std::string(kRace1) + kUninhabited + "18 5.00 6.00 T-0100-10 1."),
       300,
       {kHome1, kBig17},
       1},
      {"foreign lines between and inside blocks",
       Report(std::string("\r\nA note by the game master\r\n") + kRace1 +
              "this line is not a planet\r\n\r\nShips\r\n1 2 3 4 5 6 7 8\r\n" + kUninhabited),
       300,
       {kHome1, kBig17},
       1},
      {"no blocks at all", Report(""), 300, {}, 0},
      {"an empty file", "", 0, {}, 0},
      {"negative coordinates",
       Report("\r\nRace012 Planets\r\n\r\n# X Y N S P I R P $ M C L\r\n"
              "5 -17.50 0.00 HW-0100-10 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 "
              "1000.00\r\n\r\nUninhabited Planets\r\n\r\n# X Y N S R $ M\r\n"
              "6 -0.25 -301.75 T-0100-11 1.00 0.10 0.00 0.00\r\n"),
       300,
       {"Race012 HW 5 -17.50 0.00 1000.00 10.00 HW-0100-10",
        "Uninhabited T 6 -0.25 -301.75 1.00 0.10 T-0100-11"},
       0},
      {"unknown name prefixes",
       Report("\r\nRace002 Planets\r\n\r\n# X Y N S P I R P $ M C L\r\n"
              "7 1.00 2.00 Capital 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 0.00\r\n"
              "\r\nUninhabited Planets\r\n\r\n# X Y N S R $ M\r\n"
              "8 3.00 4.00 Q-0100-10 1.00 0.10 0.00 0.00\r\n"),
       300,
       {"Race002 ? 7 1.00 2.00 1000.00 10.00 Capital",
        "Uninhabited ? 8 3.00 4.00 1.00 0.10 Q-0100-10"},
       0},
      {"a block of an owner the map has no place for",
       Report(std::string("\r\nRace013 Planets\r\n\r\n# X Y N S P I R P $ M C L\r\n"
                          "9 1.00 2.00 HW-0100-10 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 "
                          "0.00 0.00\r\n") +
              kUninhabited),
       300,
       {kBig17},
       1},
      {"bad numbers and wrong column counts",
       Report(std::string(kRace1) +
              "x 1.00 2.00 HW-0100-11 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 0.00\r\n"
              "2 1,00 2.00 HW-0100-12 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 0.00\r\n"
              "3 1.00 2.00 HW-0100-13 1000.00 1000.00 1000.00 ten Drive 0.00 0.00 0.00 0.00\r\n"
              "4 1.00 2.00 DW-0100-14 500.00 3.50 0.00 0.00\r\n" +
              kUninhabited),
       300,
       {kHome1, kBig17},
       4},
      {"tabs and runs of blanks, header in a block of its own columns",
       Report("\r\nUninhabited Planets\r\n\r\n#  X Y N S R $ M\r\n"
              "  17\t101.25  63.80 B-4821-17 412.37 3.50 0.00 0.00  \r\n"),
       300,
       {kBig17},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Map map = ParseReport(c.bytes);
    EXPECT_EQ(map.size, c.size);
    EXPECT_EQ(Describe(map), c.planets);
    EXPECT_EQ(map.skippedLines, c.skipped);
    EXPECT_FALSE(map.clusterSize);
    // Cut into pieces of every few bytes, between CR and LF and inside words.
    const Map plain = ParseReportTextPlain(c.bytes);
    // A piece of 1 byte puts a cut at every possible place, so no line, title or CR LF pair lies
    // whole within a piece; the larger sizes mix cut lines with whole ones.
    for (const std::size_t piece : {1, 3, 16, 64}) {
      SCOPED_TRACE(piece);
      ExpectSameMap(ParseReportTextInPieces(c.bytes, piece), plain);
    }
  }
}

// Generated reports, mended with odd lines (numbers that do not read, a line of another
// kind's columns, a second size line, blocks of unknown owners, blocks without a title or
// without their empty line, headers out of place) and line ends of every kind, read in pieces
// of several sizes: always the map of the plain reading.
TEST(ReportReaderTest, ReadingInPiecesGivesThePlainReadingsMap) {
  // The empty line is listed twice to make it likelier, since it changes how the lines after it
  // are read: one that lands inside a block ends it.
  const char* const odd[] = {
      "",
      "",
      "Size: 12 Planets: 7",
      "Size: Planets",
      "Race099 Planets",
      "Uninhabited Planets",
      "Race003 Planets",
      "# X Y N S R $ M",
      "# X Y N S P I R P $ M C L",
      "1 2 3 N-1 5 6 7 8",
      "x 1.00 2.00 T-1 3.00 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00",
      "5 1.00 2.00 T-2 3.00 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00 extra",
      "  6\t1e2 .5 T-3 +412.374 0 0 1.5 D 0 0 0 0  ",
      "Status of Players",
  };
  // The fixed seed makes each run of the test build the same reports. All cases draw from this one
  // generator in turn, so adding a case or a draw changes the input of the cases after it.
  std::mt19937_64 random(3);
  const auto lineEnd = [&random](int kind) -> std::string_view {
    switch (kind < 3 ? kind : static_cast<int>(random() % 3)) {
      case 0:
        return "\r\n";
      case 1:
        return "\n";
      default:
        return "\r";
    }
  };
  const struct {
    std::int32_t trash;
    int oddEvery;  // 0: none
    int lineEnds;  // 0 CR LF, 1 LF, 2 CR, 3 mixed
    std::vector<std::size_t> pieces;
  } cases[] = {
      {0, 0, 0, {1, 5, 100}},       {0, 7, 3, {1, 7, 100}},
      {40, 0, 2, {9, 4096}},        {40, 11, 3, {2, 33, 4096}},
      {2000, 0, 0, {4096, 1 << 16}}, {2000, 301, 3, {777, 1 << 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.trash) + " trash, odd lines every " +
                 std::to_string(c.oddEvery) + ", line ends " + std::to_string(c.lineEnds));
    Settings s;
    s.CountT = c.trash;
    std::string bytes;
    std::size_t n = 0;
    for (const std::string_view line : AssembleReport(s, GenerateMap(s, 9))) {
      // The count is advanced and the remainder taken only when oddEvery is above 0, which also
      // keeps a 0 from being a divisor. With 7, the 7th, 14th and 21st report lines get an odd
      // line, either before them or in their place.
      if (c.oddEvery > 0 && ++n % c.oddEvery == 0) {
        bytes.append(odd[random() % std::size(odd)]).append(lineEnd(c.lineEnds));
        if (random() % 2) continue;  // in place of the line
      }
      bytes.append(line).append(lineEnd(c.lineEnds));
    }
    // Just one byte is removed: a lone CR or LF disappears, while a CR LF leaves its CR behind, so
    // the text may end in half a pair.
    if (c.oddEvery > 0) bytes.resize(bytes.size() - 1);  // the last line end cut
    const Map plain = ParseReportTextPlain(bytes);
    // These two checks keep the comparison from passing on trivial input: the plain reading must
    // find planets, and must have skipped lines exactly when odd ones were put in.
    EXPECT_GT(plain.planets.size(), 12u);
    EXPECT_EQ(plain.skippedLines > 0, c.oddEvery > 0);
    for (const std::size_t piece : c.pieces) {
      SCOPED_TRACE(piece);
      ExpectSameMap(ParseReportTextInPieces(bytes, piece), plain);
    }
    ExpectSameMap(ParseReportText(bytes), plain);
  }
  // Too many short blocks for the pieces: read line after line.
  std::string blocks;
  // Each block is 49 bytes: a title, one planet line of 13 words and an empty line, with no column
  // header. Pieces of 100 bytes therefore hold about two blocks each.
  for (int i = 0; i < 20000; ++i) blocks += "Race001 Planets\n1 2 3 N-1 5 6 7 8 9 10 11 12 13\n\n";
  const Map plain = ParseReportTextPlain(blocks);
  EXPECT_EQ(plain.planets.size(), 20000u);
  ExpectSameMap(ParseReportText(blocks), plain);
  ExpectSameMap(ParseReportTextInPieces(blocks, 100), plain);
}

TEST(ReportReaderTest, KeepsEachPlanetsLineAndTheHeaderCount) {
  const Map map = ParseReport(Report(std::string(kRace1) + kUninhabited));
  ASSERT_EQ(map.planets.size(), 2u);
  EXPECT_EQ(map.Line(map.planets[0]),
            "1 92.50 57.50 HW-0123-45 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00");
  EXPECT_EQ(map.Line(map.planets[1]), "17 101.25 63.80 B-4821-17 412.37 3.50 0.00 0.00");
  // The header's figure is kept as written, 3, although the report holds two planets.
  EXPECT_EQ(map.declaredPlanets, 3);
  EXPECT_FALSE(ParseReport("no header\r\n").declaredPlanets);
}

TEST(ReportReaderTest, AFileWithoutPlanetLinesIsRefusedAndBlankLinesReserveLittle) {
  TempDir dir;
  // ParseReport accepts such texts and returns a map without planets; it is ReadReportFile that
  // refuses them.
  for (const std::string& bytes : {std::string(), Report(""), std::string(100000, '\n')}) {
    WriteBytes(dir.Path("none.rep"), bytes);
    EXPECT_THROW(
        {
          try {
            // The inner catch checks the message and throws again, so that EXPECT_THROW still sees
            // the exception and checks its type.
            ReadReportFile(dir.Path("none.rep"), RealFileSystem());
          } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "no planet lines in " + dir.Path("none.rep"));
            throw;
          }
        },
        Error);
  }
  // Room is made by the bytes a planet line takes at least, not by the number of lines.
  const std::string blank(1 << 20, '\n');
  // The shortest planet line is eight one-letter words, seven blanks and a line end, 16 bytes. For
  // this 1 MiB of line ends that allows 65537 planets, about 3 MiB at 48 bytes each; room for one
  // planet per line would take 48 MiB.
  EXPECT_LE(ParseReport(blank).planets.capacity(), blank.size() / 16 + 1);
}

// The stop is requested before the readers start, so the outcome does not depend on timing. The
// last call reads the same list with the default token, which can never ask to stop, and shows
// that the token alone caused the exception.
TEST(ReportReaderTest, AStoppedTokenStopsTheReaders) {
  std::stop_source source;
  source.request_stop();
  EXPECT_THROW(ParseReportText(Report(kRace1), source.get_token()), Cancelled);
  const PlanetList lines = PlanetListOfTagged(
      {"1 5.00 6.00 T-0100-10 3.00 0.00 0.00 0.50 Drive 0.00 0.00 0.00 0.00 <\\Uninhabited\\>"});
  EXPECT_THROW(MapFromRun(lines, 300, 25, std::nullopt, source.get_token()), Cancelled);
  EXPECT_EQ(MapFromRun(lines, 300, 25).planets.size(), 1u);
}

TEST(ReportReaderTest, AFileThatCannotBeReadIsNamedInTheError) {
  TempDir dir;
  const std::string report = Report(kRace1);
  WriteBytes(dir.Path("ok.rep"), report);
  WriteBytes(dir.Path("large.rep"), report);
  // Opening a FIFO for reading normally waits until someone opens it for writing, so a reader that
  // did not guard against this would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(dir.Path("fifo.rep").c_str(), 0600), 0);  // nobody writes to it
  const struct {
    std::string path;
    std::uint64_t limit;
    std::string reason;
  } cases[] = {
      {dir.Path("missing.rep"), kMaxReportBytes, SystemReason(ENOENT)},
      {dir.Folder(), kMaxReportBytes, SystemReason(EISDIR)},
      {dir.Path("fifo.rep"), kMaxReportBytes, "a FIFO, not a regular file"},
      {dir.Path("large.rep"), report.size() - 1,
       "larger than " + std::to_string(report.size() - 1) + " bytes"},
      {dir.Path("big.rep"), kMaxReportBytes, "larger than 256 MiB"},
  };
  // A sparse file just over the limit.
  { std::ofstream(dir.Path("big.rep")); }
  // resize_file works only on a file that exists, so the stream above has to create it and be
  // closed first.
  std::filesystem::resize_file(dir.Path("big.rep"), kMaxReportBytes + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(testing::FailureOf([&] { ReadReportFile(c.path, RealFileSystem(), c.limit); }),
              "Cannot read " + c.path + " | " + c.reason);
  }
  EXPECT_EQ(ReadReportFile(dir.Path("ok.rep"), RealFileSystem()).planets.size(), 1u);
  // The limit is inclusive: the same file is refused at report.size() - 1 in the table and
  // accepted at exactly its own size.
  EXPECT_EQ(ReadReportFile(dir.Path("large.rep"), RealFileSystem(), report.size()).planets.size(),
            1u);
}

}  // namespace
}  // namespace quarnel
