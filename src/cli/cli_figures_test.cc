// generate --tries and --stats, and the stats command.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "analysis/figures_text.h"
#include "cli/cli.h"
#include "cli/cli_test_support.h"
#include "cli/figures_output.h"
#include "cli/options.h"
#include "map/map.h"
#include "mapgen/map.h"
#include "mapgen/random.h"
#include "settings/settings.h"
#include "testing/temp_dir.h"

namespace quarnel::cli {
namespace {

using quarnel::testing::ReadBytes;
using quarnel::testing::TempDir;
using quarnel::testing::WriteBytes;
using testing::CliResult;
using testing::RunIn;

// Try 1 is the run's seed unchanged and try k takes output k - 1 of SplitMix64: for seed 0, try 2
// is the first output and try 3 the second. Changing this would make old --tries commands give
// other maps.
TEST(CliTest, TrySeedsFollowSplitMix64) {
  EXPECT_EQ(TrySeed(0, 1), 0u);
  // The first outputs of SplitMix64 started at 0.
  EXPECT_EQ(TrySeed(0, 2), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(TrySeed(0, 3), 0x6E789E6AA1B965F4ull);
  // Ties the two numberings together: try 2 is stream 0 of the same seed.
  EXPECT_EQ(TrySeed(1234567, 2), StreamSeed(1234567, 0));
}

// The lines of a text, without their "\n".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline gives no extra line for a final "\n" but keeps blank lines inside the text, so the
  // line counts below are exact. A "\r" would stay at the end of its line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CliTest, TriesKeepTheBestScoreAndItsSeedMakesItAgain) {
  TempDir dir;
  const CliResult r =
      RunIn(dir.Folder(), {"generate", "--tries", "5", "--seed", "77", "--out", "best.rep"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  // Five tries, the best, the confirmation and the seed.
  ASSERT_EQ(lines.size(), 8u) << r.out;
  std::vector<std::uint64_t> seeds;
  std::vector<double> scores;
  for (int k = 1; k <= 5; ++k) {
    const std::string& line = lines[static_cast<std::size_t>(k - 1)];
    SCOPED_TRACE(line);
    unsigned long long seed = 0;
    double score = 0;
    int n = 0;
    // A score printed as "none" would fill only two of the three fields and stop the test.
    ASSERT_EQ(std::sscanf(line.c_str(), "Try %d: seed %llu, balance score %lf", &n, &seed, &score),
              3);
    EXPECT_EQ(n, k);
    EXPECT_EQ(seed, TrySeed(77, k));
    seeds.push_back(seed);
    scores.push_back(score);
  }
  EXPECT_EQ(seeds[0], 77u);  // the first try is the seed itself
  // The lowest score is the fairest, and min_element takes the first of equal ones. The index
  // counts from 0 and the tries from 1, hence the + 1 below.
  const auto best = std::min_element(scores.begin(), scores.end()) - scores.begin();
  const std::uint64_t winner = seeds[static_cast<std::size_t>(best)];
  EXPECT_EQ(lines[5], "Best: try " + std::to_string(best + 1) + ", seed " + std::to_string(winner) +
                          ", balance score " +
                          RealToText(scores[static_cast<std::size_t>(best)], 2));
  EXPECT_EQ(lines[6], "Ok. -> " + dir.Path("best.rep"));
  // The seed told at the end is the winner's, not the 77 of the command line, so that it can be
  // given back to --seed.
  EXPECT_EQ(lines[7], "Seed: " + std::to_string(winner));

  // The winner's seed with one try makes the winner's report.
  ASSERT_EQ(
      RunIn(dir.Folder(), {"generate", "--seed", std::to_string(winner), "--out", "again.rep"})
          .exit,
      0);
  // Compared as a bool, so that a mismatch does not print two whole reports.
  EXPECT_TRUE(ReadBytes(dir.Path("again.rep")) == ReadBytes(dir.Path("best.rep")));

  // With the report on stdout, the tries go to stderr.
  const CliResult piped =
      RunIn(dir.Folder(), {"generate", "--tries", "5", "--seed", "77", "--out", "-"});
  ASSERT_EQ(piped.exit, 0);
  EXPECT_TRUE(piped.out == ReadBytes(dir.Path("best.rep")));
  // The same lines in the same order, except lines[6]: no file is saved, so there is no
  // confirmation.
  EXPECT_EQ(Lines(piped.err), (std::vector<std::string>{lines[0], lines[1], lines[2], lines[3],
                                                        lines[4], lines[5], lines[7]}));
}

// A strict check of JSON text (RFC 8259): one value, then only blanks.
class JsonChecker {
 public:
  // Value stops right after the first value. What follows may only be blanks, so "[] x" fails
  // because at_ halts on the x.
  static bool Valid(std::string_view text) {
    JsonChecker c{text};
    return c.Value() && (c.Blanks(), c.at_ == text.size());
  }

 private:
  explicit JsonChecker(std::string_view text) : s_(text) {}
  void Blanks() {
    while (at_ < s_.size() && std::string_view(" \t\r\n").find(s_[at_]) != std::string_view::npos) {
      ++at_;
    }
  }
  // Skips blanks before looking, and they stay skipped even when c is not there. A false result
  // therefore still leaves at_ on the next meaningful byte.
  bool Eat(char c) {
    Blanks();
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  // substr shortens itself at the end of the text, so a cut-off word simply compares unequal.
  // Nothing is checked after the word: in "truex" the x is left for the caller to refuse.
  bool Word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  // Needs at least one digit; false means that none was there and at_ has not moved.
  bool Digits() {
    const std::size_t from = at_;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
    return at_ > from;
  }
  // For "-0.5e3" it takes the minus, the lone 0, ".5" and then "e3". A leading 0 is taken alone,
  // so "01" leaves the 1 unread and Valid refuses the text.
  bool Number() {
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    if (at_ < s_.size() && s_[at_] == '0') {
      ++at_;
    } else if (!Digits()) {
      return false;
    }
    // The comma steps over the point before Digits runs, so "1." fails for want of a digit.
    if (at_ < s_.size() && s_[at_] == '.' && (++at_, !Digits())) return false;
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      if (!Digits()) return false;
    }
    return true;
  }
  // Expects at_ on the opening quote and skips no blanks itself; on success at_ is just past the
  // closing quote. Bytes from 0x80 up are accepted as they are, without checking that they form
  // valid UTF-8.
  bool String() {
    if (at_ >= s_.size() || s_[at_] != '"') return false;
    for (++at_; at_ < s_.size(); ++at_) {
      // Where char is signed, a byte of a non-ASCII letter would be negative and be refused below
      // as a control character.
      const auto c = static_cast<unsigned char>(s_[at_]);
      if (c == '"') return ++at_, true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++at_ >= s_.size()) return false;
        if (s_[at_] == 'u') {
          // Ends on the fourth hex digit; the outer loop's ++at_ then steps past it.
          for (int i = 0; i < 4; ++i) {
            if (++at_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[at_]))) {
              return false;
            }
          }
        } else if (std::string_view("\"\\/bfnrt").find(s_[at_]) == std::string_view::npos) {
          return false;
        }
      }
    }
    return false;
  }
  // The first byte that is not blank picks the kind of value, and objects and arrays call Value
  // again for what they hold. at_ is left right after the value, so each caller checks what comes
  // next.
  bool Value() {
    Blanks();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      // The empty object is settled here because the loop below demands a member each time round.
      // That is also why a comma before the closing brace is refused.
      if (Eat('}')) return true;
      do {
        // String does not skip blanks, so they must go before each member's name.
        Blanks();
        if (!String() || !Eat(':') || !Value()) return false;
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++at_;
      if (Eat(']')) return true;
      do {
        if (!Value()) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') return String();
    if (c == 't') return Word("true");
    if (c == 'f') return Word("false");
    if (c == 'n') return Word("null");
    // Whatever is left must be a number, which refuses "NaN" at its first letter.
    return Number();
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

// Checks the checker: if it accepted everything, the JSON tests below would prove nothing. The bad
// texts include a raw control byte inside a string and an unknown escape.
TEST(JsonCheckerTest, TellsJsonFromNot) {
  for (const char* good : {"{}", "[1, -0.5e3, \"a\\u00e9\\n\", null, true, {\"k\": []}]", " 0 "}) {
    EXPECT_TRUE(JsonChecker::Valid(good)) << good;
  }
  for (const char* bad :
       {"", "{", "[1,]", "NaN", "01", "1.", "\"a\x01\"", "{\"a\" 1}", "[] x", "\"\\x\""}) {
    EXPECT_FALSE(JsonChecker::Valid(bad)) << bad;
  }
}

TEST(CliTest, StatsOfAGeneratedReportAreTheRunsFigures) {
  TempDir dir;
  ASSERT_EQ(RunIn(dir.Folder(), {"generate", "--seed", "31", "--rc", "30", "--out", "m.rep"}).exit,
            0);
  // The run's own figures, from the map it made.
  Settings s;
  s.Rc = 30;
  // The command makes its map from the values as the settings file would give them back, so the
  // expected map must start from the same ones.
  s = AsStored(s);
  const GeneratedMap generated = GenerateMap(s, 31);
  const Map runMap =
      MapFromRun(generated.planets, s.SizeMap, s.Rc, UnspacedPerRace(generated.races));
  const MapFigures runFigures = ComputeFigures(runMap, s.Rc);
  // Without the placements that kept no spacing, which only a run knows.
  const Map readBack = MapFromRun(generated.planets, s.SizeMap, s.Rc);
  const MapFigures withoutUnspaced = ComputeFigures(readBack, s.Rc);

  for (const StatsFormat format : {StatsFormat::kText, StatsFormat::kJson, StatsFormat::kCsv}) {
    const char* name = format == StatsFormat::kText   ? "text"
                       : format == StatsFormat::kJson ? "json"
                                                      : "csv";
    SCOPED_TRACE(name);
    const CliResult r = RunIn(dir.Folder(), {"stats", "m.rep", "--radius", "30", "--format", name});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Standard output must be exactly what FormatFigures gives for the map without spacing counts,
    // so anything extra printed by the command fails too.
    EXPECT_EQ(r.out, FormatFigures(withoutUnspaced, readBack, format));
    if (format == StatsFormat::kJson) {
      EXPECT_TRUE(JsonChecker::Valid(r.out)) << r.out;
    }
  }
  // The same report on standard input.
  for (const char* format : {"text", "csv"}) {
    SCOPED_TRACE(format);
    std::istringstream in(ReadBytes(dir.Path("m.rep")));
    std::ostringstream out, err;
    // Built by hand so that env.in can be set, which is where "stats -" reads its report.
    Environment env{
        out, err, dir.Folder(), false, [] { return testing::kFreshSeed; }, RealFileSystem()};
    env.in = &in;
    ASSERT_EQ(RunCommandLine({"stats", "-", "--radius", "30", "--format", format}, env), 0)
        << err.str();
    EXPECT_EQ(out.str(),
              RunIn(dir.Folder(), {"stats", "m.rep", "--radius", "30", "--format", format}).out);
  }
  // The placements without spacing have no part in the score, so a report read back is judged like
  // the run itself.
  EXPECT_EQ(withoutUnspaced.balanceScore, runFigures.balanceScore);
  // The run's row has one cell more, for the placements that kept no spacing; a map read back
  // leaves that column out.
  EXPECT_EQ(FigureTableRows(withoutUnspaced, readBack, true)[1].size() + 1,
            FigureTableRows(runFigures, runMap, true)[1].size());

  // generate --stats prints the run's figures, with the placements that kept no spacing.
  const CliResult withStats =
      RunIn(dir.Folder(), {"generate", "--seed", "31", "--rc", "30", "--out", "n.rep", "--stats"});
  ASSERT_EQ(withStats.exit, 0);
  // No --radius is given here, so this also holds the default radius of a generated map to its
  // cluster size, 30.
  EXPECT_EQ(withStats.out, "Ok. -> " + dir.Path("n.rep") + "\nSeed: 31\n\n" +
                               FormatFigures(runFigures, runMap, StatsFormat::kText));
}

// The reports are written by hand to reach what a generated one lacks: a race with no home, a
// single home and so no score, and a name with a quote, a backslash, a control byte and 0xC8. That
// last byte must come out as the Cyrillic letter it stands for in Windows-1251. The broken line "2
// x y" must not stop the reading.
TEST(CliTest, StatsJsonOfOddReportsParses) {
  struct {
    const char* name;
    std::string report;
    std::string shows;  // a part of the JSON text
  } cases[] = {
      {"a race without a home",
       "Race002 Planets\r\n\r\n# X Y N S P I R P $ M C L\r\n"
       "1 10.00 10.00 S-1 1.00 1.00 1.00 10.00 0 0.00 0.00 0.00 0.00\r\n",
       "\"home\": null"},
      {"no score without two homes",
       "Race002 Planets\r\n\r\n# X Y N S P I R P $ M C L\r\n"
       "1 10.00 10.00 HW-1 1.00 1.00 1.00 10.00 0 0.00 0.00 0.00 0.00\r\n",
       "\"balance_score\": null,"},
      {"odd names",
       "Size: 100 Planets: 2 Players: 12\r\n\r\nRace001 Planets\r\n\r\n"
       "# X Y N S P I R P $ M C L\r\n"
       "1 10.00 10.00 HW-\"q\\\x01\xC8 1000.00 1000.00 1000.00 10.00 0 0.00 0.00 0.00 0.00\r\n\r\n"
       "Uninhabited Planets\r\n\r\n# X Y N S R $ M\r\n"
       "2 12.00 10.00 S-\t 0.00 0.00 0.00 0.00\r\n2 x y\r\n",
       "\"home\": \"HW-\\\"q\\\\\\u0001И\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.Path("odd.rep"), c.report);
    const CliResult r = RunIn(dir.Folder(), {"stats", "odd.rep", "--format", "json"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(JsonChecker::Valid(r.out)) << r.out;
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
    // The search covers the whole text, names included, so a new JSON field with "nan" or "inf" in
    // its name would fail here.
    EXPECT_EQ(r.out.find("nan"), std::string::npos);
    EXPECT_EQ(r.out.find("inf"), std::string::npos);
  }
  TempDir dir;
  const CliResult missing = RunIn(dir.Folder(), {"stats", "none.rep"});
  EXPECT_EQ(missing.exit, kExitFileError);
  EXPECT_EQ(missing.out, "");
  // The reason is taken from SystemReason, so the test does not depend on the system's wording.
  EXPECT_EQ(missing.err, "Cannot read " + dir.Path("none.rep") + ": " + SystemReason(ENOENT) + "\n");
}

// A planet line counts only inside a block of planets, so the last case is refused although the
// line itself is well formed.
TEST(CliTest, StatsRefusesAFileWithoutPlanetLines) {
  const struct {
    const char* name;
    // A std::string with a given length keeps the zero bytes of the binary case, where a plain
    // literal would end at the first. "\x7f" stands apart from "ELF" there because E would be read
    // as another hex digit.
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"binary data", std::string("\x7f" "ELF\x02\x01\0\0\xff\n\r\x90\x90", 14)},
      {"a header only", "Orbivex G FULL Report Turn 0 \r\n\r\nSize: 300 Planets: 0 Players: 12\r\n"},
      {"planet lines outside a block", "1 10.00 10.00 S-1 1.00 1.00 1.00 10.00\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.Path("none.rep"), c.bytes);
    const CliResult r = RunIn(dir.Folder(), {"stats", "none.rep"});
    EXPECT_EQ(r.exit, kExitFileError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "no planet lines in " + dir.Path("none.rep") + "\n");
  }
  TempDir dir;
  std::istringstream in("");
  std::ostringstream out, err;
  Environment env{
      out, err, dir.Folder(), false, [] { return testing::kFreshSeed; }, RealFileSystem()};
  env.in = &in;
  // An empty stream is refused like an empty file, but the message names standard input in place
  // of a path.
  EXPECT_EQ(RunCommandLine({"stats", "-"}, env), kExitFileError);
  EXPECT_EQ(err.str(), "no planet lines in standard input\n");
}

// Two homes and three uninhabited planets: Race001 is credited 2 × 3 + 1 × 1 (size 3,
// resources 4), Race002 4 × 2 (size 4, resources 2).
constexpr char kTwoHomes[] =
    "Size: 100 Planets: 5 Players: 12\r\n\r\nRace001 Planets\r\n\r\n"
    "# X Y N S P I R P $ M C L\r\n"
    "7 10.00 10.50 HW-1 1000.00 1000.00 1000.00 10.00 0 0.00 0.00 0.00 0.00\r\n\r\n"
    "Race002 Planets\r\n\r\n# X Y N S P I R P $ M C L\r\n"
    "3 60.00 10.00 HW-2 1000.00 1000.00 1000.00 10.00 0 0.00 0.00 0.00 0.00\r\n\r\n"
    "Uninhabited Planets\r\n\r\n# X Y N S R $ M\r\n"
    "1 12.00 10.00 S-1 2.00 3.00 0.00 0.00\r\n"
    "2 10.00 12.00 S-2 1.00 1.00 0.00 0.00\r\n"
    "4 62.00 10.00 S-3 4.00 2.00 0.00 0.00\r\n";

TEST(CliTest, StatsCarryTheHomesPositionAndWhatTheScoreWeighs) {
  TempDir dir;
  WriteBytes(dir.Path("two.rep"), kTwoHomes);
  // The scores match the gap between the two races as a percentage of the larger credit: by value
  // 7 and 8 give 1/8, 12.50; by size 3 and 4 give 1/4, 25.00; by resources 4 and 2 give 2/4,
  // 50.00.
  const struct {
    const char* scoreBy;
    const char* score;
  } cases[] = {{nullptr, "12.50"}, {"value", "12.50"}, {"size", "25.00"}, {"resources", "50.00"}};
  for (const auto& c : cases) {
    // The row with nullptr passes no --score-by at all, and the output must still name "value",
    // the default.
    const std::string by = c.scoreBy ? c.scoreBy : "value";
    SCOPED_TRACE(by);
    std::vector<std::string> args = {"stats", "two.rep", "--format", "json"};
    if (c.scoreBy) args.insert(args.end(), {"--score-by", c.scoreBy});
    const CliResult json = RunIn(dir.Folder(), args);
    ASSERT_EQ(json.exit, 0) << json.err;
    EXPECT_TRUE(JsonChecker::Valid(json.out)) << json.out;
    // Both fields are matched as one piece of text, so their order and the indent between them are
    // fixed as well.
    EXPECT_NE(json.out.find("\"balance_score\": " + std::string(c.score) + ",\n  \"score_by\": \"" +
                            by + "\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"home\": \"HW-1\", \"home_number\": 7, \"home_x\": 10.00, "
                            "\"home_y\": 10.50, "),
              std::string::npos)
        << json.out;
    // Race001's credited value stays 7.00 in each round: --score-by changes what the score weighs,
    // not the credits shown.
    EXPECT_NE(json.out.find("\"credited_value\": 7.00"), std::string::npos);

    // Index 3 is the word after --format. The --score-by pair was added behind it, so the position
    // holds in every round.
    args[3] = "csv";
    const std::vector<std::string> csv = Lines(RunIn(dir.Folder(), args).out);
    // A heading and one row for each of the twelve races, with or without planets.
    ASSERT_EQ(csv.size(), 13u);
    EXPECT_TRUE(csv[0].starts_with("race,home,home_number,home_x,home_y,partner_distance,"))
        << csv[0];
    EXPECT_TRUE(csv[0].ends_with(",balance_score,score_by")) << csv[0];
    // The homes lie at (10, 10.5) and (60, 10), so the distance is the root of 2500.25, which
    // prints as 50.00.
    EXPECT_TRUE(csv[2].starts_with("Race002,HW-2,3,60.00,10.00,50.00,")) << csv[2];
    EXPECT_TRUE(csv[2].ends_with("," + std::string(c.score) + "," + by)) << csv[2];
    // A race without a home keeps its row, with empty cells for the home, its number, its position
    // and the partner's distance.
    EXPECT_TRUE(csv[3].starts_with("Race003,,,,,,")) << csv[3];
  }
  const CliResult wrong = RunIn(dir.Folder(), {"stats", "two.rep", "--score-by", "worth"});
  EXPECT_EQ(wrong.exit, kExitUsage);
  EXPECT_NE(wrong.err.find("--score-by"), std::string::npos);
  // The names are matched by case: "Size" is refused where "size" is accepted.
  EXPECT_EQ(RunIn(dir.Folder(), {"generate", "--score-by", "Size"}).exit, kExitUsage);
}

}  // namespace
}  // namespace quarnel::cli
