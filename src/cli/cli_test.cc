// generate and the frame of quarnel-cli: options, help, files, streams and exit codes.
#include "cli/cli.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli_test_support.h"
#include "cli/options.h"
#include "map/report_reader.h"
#include "run/run.h"
#include "settings/settings.h"
#include "testing/child_process.h"
#include "testing/file_faults.h"
#include "testing/run_fakes.h"
#include "testing/temp_dir.h"
#include "testing/tmpfs_mount.h"

namespace quarnel::cli {
namespace {

using quarnel::testing::Counts;
using quarnel::testing::DefaultFields;
using quarnel::testing::FaultsWith;
using quarnel::testing::FaultyFileSystem;
using quarnel::testing::FileFaults;
using quarnel::testing::PathsIn;
using quarnel::testing::ReadBytes;
using quarnel::testing::TempDir;
using quarnel::testing::TmpfsMount;
using quarnel::testing::WriteBytes;
using testing::CliResult;
using testing::Joined;
using testing::kFreshSeed;
using testing::RunIn;

// text with every `mark` replaced by `by`.
std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
  // The search goes on behind the inserted text, so a `by` that contains `mark` is not replaced
  // again. `mark` must not be empty: an empty one is found at every position and the loop would
  // not end.
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
    text.replace(at, mark.size(), by);
  }
  return text;
}

// text with "{dir}" replaced by the folder.
std::string WithDir(const std::string& text, const std::string& folder) {
  return Replaced(text, "{dir}", folder);
}

// text with "{reason}" replaced by the reason.
std::string WithReason(const std::string& text, const std::string& reason) {
  return Replaced(text, "{reason}", reason);
}

// The report of the window's run with these fields and seed, made in a folder of its own.
std::string WindowReport(RunFields fields, std::uint64_t seed, bool mirror = false) {
  // The seed given here overrides whatever the fields hold. The report is read before `dir` goes
  // out of scope, so callers get its bytes and no path.
  fields.seed = std::to_string(seed);
  TempDir dir;
  RunOptions options;
  options.mirror = mirror;
  const RunOutcome outcome = Button2Run(fields, PathsIn(dir.Folder()), RealFileSystem(), options);
  return ReadBytes(outcome.reportPath);
}

// The window's fields: the four edit texts and the counts.
RunFields Fields(const char* size, const char* rc, const char* kc, const char* name,
                 const Counts& counts) {
  // The texts go in as they would be typed, not yet rounded or converted. The name is in
  // Windows-1251 bytes, while the command line's `--name` takes UTF-8.
  RunFields f = DefaultFields(counts);
  f[setting::SizeMap] = size;
  f[setting::Rc] = rc;
  f[setting::Kc] = kc;
  f[setting::NameGame] = name;
  return f;
}

// Runs that succeed: each must print exactly `out`, leave stderr empty and leave only the listed
// files. Rows without `--seed` get 4242, which comes from the test environment and not from
// chance. The rows also cover how a name becomes a file name, the largest 64-bit seed, the highest
// thread count and a negative `--kc` value that must not be taken for an option.
TEST(CliTest, CommandLinesAndWhatTheyLeave) {
  struct {
    std::vector<std::string> args;
    int exit;
    std::string out;    // with {dir} for the folder
    std::string files;  // the folder's listing afterwards
  } cases[] = {
      {{"generate", "--seed", "7"}, 0, "Ok. -> {dir}Kesmor1.rep\nSeed: 7\n", "Kesmor1.rep\n"},
      {{"generate"}, 0, "Ok. -> {dir}Kesmor1.rep\nSeed: 4242\n", "Kesmor1.rep\n"},
      {{"generate", "--name", " my game: 2 "},
       0,
       "Ok. -> {dir}my_game__2.rep\nSeed: 4242\n",
       "my_game__2.rep\n"},
      {{"generate", "--name", "  "}, 0, "Ok. -> {dir}kesmor1.rep\nSeed: 4242\n", "kesmor1.rep\n"},
      {{"generate", "--name", "Игра"}, 0, "Ok. -> {dir}Игра.rep\nSeed: 4242\n", "Игра.rep\n"},
      {{"generate", "--out", "x.rep", "--hw", "0", "--dw", "0", "--allow-empty"},
       0,
       "Ok. -> {dir}x.rep\nSeed: 4242\n",
       "x.rep\n"},
      {{"generate", "--seed=18446744073709551615", "--threads", "2", "--kc", "-0.7"},
       0,
       "Ok. -> {dir}Kesmor1.rep\nSeed: 18446744073709551615\n",
       "Kesmor1.rep\n"},
      {{"generate", "--seed", "3", "--threads", "256"},
       0,
       "Ok. -> {dir}Kesmor1.rep\nSeed: 3\n",
       "Kesmor1.rep\n"},
      {{"--version"}, 0, "quarnel-cli " QUARNEL_VERSION "\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    // A new folder for each row, so that the listing shows this command's files alone.
    TempDir dir;
    const CliResult r = RunIn(dir.Folder(), c.args);
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_EQ(r.out, WithDir(c.out, dir.Folder()));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.Listing(), c.files);
  }
}

// Each row's `err` is only a part of the expected message, enough to show which option was refused
// and why. The limits are tried just outside their range: 257 threads where 256 pass, 10001 tries
// where 10000 do, and a seed one above the largest 64-bit number.
TEST(CliTest, RefusedCommandLinesWriteOneLineAndNothingElse) {
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "a command is needed"},
      {{"bogus"}, "'bogus' is not a command: generate, stats or edit (see --help)"},
      {{"eidt", "a.rep"}, "'eidt' is not a command; did you mean 'edit'?"},
      {{"genrate", "--seed", "1"}, "'genrate' is not a command; did you mean 'generate'?"},
      {{"gen"}, "'gen' is not a command; did you mean 'generate'?"},
      {{"stast", "a.rep"}, "'stast' is not a command; did you mean 'stats'?"},
      {{"generate", "--bogus"}, "--bogus"},
      {{"generate", "extra"}, "extra"},
      {{"generate", "--size"}, "--size"},
      {{"generate", "--size", "1", "--size", "2"}, "--size"},
      {{"generate", "--size", "abc"}, "--size: 'abc' is not a number"},
      {{"generate", "--size", "3e9"}, "--size: '3e9' is out of range"},
      {{"generate", "--rc", "25,5"}, "--rc: '25,5' is not a number"},
      {{"generate", "--kc", "1e400"}, "--kc: '1e400' is not a number"},
      {{"generate", "--hw", "1.5"}, "--hw: '1.5' is not a whole number"},
      {{"generate", "--dw", "-1"}, "--dw: '-1' must not be negative"},
      {{"generate", "--super", "x"}, "--super: 'x' is not a whole number"},
      {{"generate", "--big", "3000000000"}, "--big: '3000000000' is out of range"},
      {{"generate", "--normal", ""}, "--normal: '' is not a whole number"},
      {{"generate", "--rich", "-0x1"}, "--rich: '-0x1' is not a whole number"},
      {{"generate", "--trash", "-5"}, "--trash: '-5' must not be negative"},
      {{"generate", "--seed", "-1"}, "--seed: '-1' is not a whole number from 0 to"},
      {{"generate", "--seed", "18446744073709551616"}, "--seed: '18446744073709551616'"},
      {{"generate", "--seed", "5x"}, "--seed: '5x'"},
      {{"generate", "--threads", "-2"}, "--threads: '-2' must not be negative"},
      {{"generate", "--tries", "0"}, "--tries: '0' must be at least 1"},
      {{"generate", "--tries", "10001"}, "--tries: '10001' must be at most 10000"},
      {{"generate", "--tries", "2147483647"}, "--tries: '2147483647' must be at most 10000"},
      {{"generate", "--threads", "257"}, "--threads: '257' must be at most 256"},
      {{"generate", "--name", "Ωmega"}, "--name: 'Ωmega' has a character that Windows-1251"},
      {{"generate", "--name", "\xff"}, "--name: '\xff' has a character that Windows-1251"},
      {{"generate", "--name", "a\nb"}, "--name: 'a b' has a control character"},
      {{"generate", "--name", "a\tb"}, "--name: 'a\\x09b' has a control character"},
      {{"generate", "--stats=1"}, "stats was given a disallowed flag override"},
      {{"generate", "--store-settings"}, "--store-settings: needs --settings FILE"},
      {{"generate", "--stats", "--out", "-"}, "--stats: cannot be combined with --out -"},
      {{"generate", "--rc", "19.99"}, "cluster size 19.99 is below 20: no planets would be made"},
      {{"generate", "--hw", "0", "--dw", "0", "--settings", "a.rep", "--store-settings"},
       "hw 0 and dw 0: no home and no daughter worlds, no planets would be made"},
      {{"stats"}, "FILE.rep is required"},
      {{"stats", "a.rep", "b.rep"}, "b.rep"},
      {{"stats", "a.rep", "--radius", "-1"}, "--radius: '-1' must not be negative"},
      {{"stats", "a.rep", "--radius", "r"}, "--radius: 'r' is not a number"},
      {{"stats", "a.rep", "--format", "xml"}, "--format: 'xml' is not one of text, json, csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    TempDir dir;
    // This file lets the rows that name a.rep be refused for their options rather than for a
    // missing file. It also shows in the listing that nothing was added or removed.
    WriteBytes(dir.Path("a.rep"), "");
    const CliResult r = RunIn(dir.Folder(), c.args);
    EXPECT_EQ(r.exit, kExitUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("quarnel-cli: ")) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // One newline in all, at the end: a newline typed in an argument must not split the message,
    // so "a\nb" is echoed as 'a b'.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n"));
    EXPECT_EQ(dir.Listing(), "a.rep\n");
  }
}

// The words are searched for one by one, so the help text can be reworded freely. A new option is
// not noticed by this test until it is added to the list.
TEST(CliTest, HelpNamesEveryOptionAndTheNameRule) {
  TempDir dir;
  const CliResult top = RunIn(dir.Folder(), {"--help"});
  EXPECT_EQ(top.exit, 0);
  for (const char* word : {"generate", "stats", "--version", "Exit codes"}) {
    EXPECT_NE(top.out.find(word), std::string::npos) << word;
  }
  const CliResult generate = RunIn(dir.Folder(), {"generate", "--help"});
  EXPECT_EQ(generate.exit, 0);
  for (const char* word : {"--settings",   "--store-settings",
                           "--size",       "--rc",
                           "--kc",         "--name",
                           "--hw",         "--dw",
                           "--super",      "--big",
                           "--normal",     "--rich",
                           "--trash",      "--seed",
                           "--threads",    "--out",
                           "--tries",      "--stats",
                           "Windows-1251", "exit 2",
                           "Exit codes"}) {
    EXPECT_NE(generate.out.find(word), std::string::npos) << word;
  }
  const CliResult stats = RunIn(dir.Folder(), {"stats", "--help"});
  EXPECT_EQ(stats.exit, 0);
  for (const char* word : {"FILE.rep", "--radius", "--format", "json", "csv", "standard input",
                           "Exit codes"}) {
    EXPECT_NE(stats.out.find(word), std::string::npos) << word;
  }
  // Its own exit codes, not generate's.
  EXPECT_EQ(stats.out.find("planets"), std::string::npos) << stats.out;
  // Joined so that one check covers all three: help that was asked for goes to stdout and nothing
  // goes to stderr.
  EXPECT_EQ(top.err + generate.err + stats.err, "");
  EXPECT_EQ(dir.Listing(), "");
}

// The command line and the window's run must make identical reports from the same values. The seed
// must be the second item of each row's `args`, because the window's run takes it from there.
TEST(CliTest, SameSeedSameBytesAsTheWindowsRun) {
  struct {
    std::vector<std::string> args;
    RunFields fields;
    bool mirror = false;
  } cases[] = {
      {{"--seed", "99"}, Fields("300", "25", "0.7", "Kesmor1", {})},
      {{"--seed", "99", "--mirror"}, Fields("300", "25", "0.7", "Kesmor1", {}), true},
      {{"--seed", "8", "--threads", "1", "--trash", "400"},
       Fields("300", "25", "0.7", "Kesmor1", {.t = 400})},
      // The settings round trip: 300.9 -> 300, 25.456 -> 25.46, 0.71234 -> 0.7123.
      {{"--seed", "5",      "--size",   "300.9", "--rc",   "25.456", "--kc",    "0.71234",
        "--name", "Игра 2", "--hw",     "2",     "--dw",   "0",      "--super", "3",
        "--big",  "0",      "--normal", "4",     "--rich", "1",      "--trash", "7"},
       Fields("300.9", "25.456", "0.71234", "\xC8\xE3\xF0\xE0 2",
              {.hw = 2, .dw = 0, .s = 3, .b = 0, .n = 4, .r = 1, .t = 7})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    std::vector<std::string> args = {"generate", "--out", "map.rep"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    TempDir dir;
    ASSERT_EQ(RunIn(dir.Folder(), args).exit, 0);
    const std::string first = ReadBytes(dir.Path("map.rep"));
    // The second run writes over the first one's report, which shows both that the result repeats
    // and that an existing file is replaced in full.
    ASSERT_EQ(RunIn(dir.Folder(), args).exit, 0);
    EXPECT_TRUE(ReadBytes(dir.Path("map.rep")) == first);
    // Compared with == inside EXPECT_TRUE, so that a failure does not print two whole reports.
    EXPECT_TRUE(WindowReport(c.fields, std::stoull(c.args[1]), c.mirror) == first);
    if (c.mirror) {
      // Without `mirror` the same seed must give another report; otherwise the equality above
      // would also hold if the option were ignored on both sides.
      EXPECT_FALSE(WindowReport(c.fields, std::stoull(c.args[1])) == first);
    }
    EXPECT_EQ(dir.Listing(), "map.rep\n");
  }
}

TEST(CliTest, PlanetLimitIsSaidInEnglishAndWritesNothing) {
  TempDir dir;
  // The file supplies the last 5 of the sum below, and `--hw` the 83,333. The sum in brackets is
  // 83,348, and 12 times that is 1,000,176.
  WriteBytes(dir.Path("game.ini"), "[Tavi-10]\r\nCountT=5\r\n");
  // 12 × (83,333 + 2 + 1 + 2 + 3 + 2 + 5) planets.
  const CliResult r = RunIn(
      dir.Folder(), {"generate", "--settings", "game.ini", "--store-settings", "--hw", "83333"});
  EXPECT_EQ(r.exit, kExitPlanetLimit);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Too many planets: 1000176 (at most 1000000). Lower the planet counts per race.\n");
  EXPECT_EQ(dir.Listing(), "game.ini\n");
  // The limit is checked before the settings are stored: in spite of `--store-settings` the file
  // keeps its bytes and does not receive the 83333.
  EXPECT_EQ(ReadBytes(dir.Path("game.ini")), "[Tavi-10]\r\nCountT=5\r\n");
}

TEST(CliTest, SettingsFileIsReadAndWrittenOnlyWhenAsked) {
  const std::string file =
      "; mine\r\n[Tavi-10]\r\nNameGame=\xC8\xE3\xF0\xE0\r\nSizeMap=500.7\r\nRc=30.456\r\n"
      "CountHW=2\r\nCountT=0\r\n";
  TempDir dir;
  WriteBytes(dir.Path("game.ini"), file);
  // The file's values, the options over them, through the stored forms: the same map as the
  // window's with those fields.
  const RunFields fields = Fields("500", "30.46", "0.7", "\xC8\xE3\xF0\xE0", {.hw = 2, .t = 1});
  CliResult r = RunIn(dir.Folder(), {"generate", "--settings", "game.ini", "--seed", "3", "--trash",
                                     "1", "--out", "a.rep"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(ReadBytes(dir.Path("a.rep")) == WindowReport(fields, 3));
  // Without `--store-settings` the file is only read, even though an option differed from it.
  EXPECT_EQ(ReadBytes(dir.Path("game.ini")), file);

  // --store-settings writes the run's values back the way the window does.
  r = RunIn(dir.Folder(), {"generate", "--settings", dir.Path("game.ini"), "--store-settings",
                           "--seed", "3", "--trash", "1", "--out", "b.rep"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Storing the settings must not alter the map: same seed and values, same bytes as a.rep.
  EXPECT_TRUE(ReadBytes(dir.Path("b.rep")) == ReadBytes(dir.Path("a.rep")));
  const Settings stored = LoadSettingsFile(dir.Path("game.ini"), RealFileSystem());
  // The stored values are the rounded ones and include the option's override, so CountT is now 1
  // and no longer 0.
  EXPECT_EQ(stored.SizeMap, 500);
  EXPECT_EQ(stored.Rc, 30.46);
  EXPECT_EQ(stored.CountT, 1);
  // The file is updated in place: the user's own comment line and the section header stay at the
  // top.
  EXPECT_TRUE(ReadBytes(dir.Path("game.ini")).starts_with("; mine\r\n[Tavi-10]\r\n"));

  // A settings file that is not there: refused unless it is to be written.
  r = RunIn(dir.Folder(), {"generate", "--settings", "none.ini"});
  EXPECT_EQ(r.exit, kExitFileError);
  EXPECT_EQ(r.err, "Cannot read " + dir.Path("none.ini") + ": " + SystemReason(ENOENT) + "\n");
  // The refusal comes before a map is written, so the folder holds just what the earlier runs
  // left.
  EXPECT_EQ(dir.Listing(), "a.rep\nb.rep\ngame.ini\n");
  r = RunIn(dir.Folder(), {"generate", "--settings", "new.ini", "--store-settings"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // With `--store-settings` a missing file counts as one without values: the run uses the defaults
  // and then creates it.
  EXPECT_EQ(LoadSettingsFile(dir.Path("new.ini"), RealFileSystem()).NameGame, "Kesmor1");
}

TEST(CliTest, OutDashWritesTheReportToStdoutAndTheSeedToStderr) {
  TempDir dir;
  const CliResult r = RunIn(dir.Folder(), {"generate", "--out", "-", "--seed", "11"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "Seed: 11\n");
  EXPECT_EQ(dir.Listing(), "");
  // Run again with the same seed but into a file, to have something to compare stdout with. It
  // comes after the check that `--out -` left the folder empty.
  ASSERT_EQ(RunIn(dir.Folder(), {"generate", "--seed", "11"}).exit, 0);
  EXPECT_TRUE(r.out == ReadBytes(dir.Path("Kesmor1.rep")));
  EXPECT_TRUE(r.out.starts_with("Orbivex Kesmor1 FULL Report Turn 0 \r\n"));
}

TEST(CliTest, StdoutThatFailsIsAStreamWriteError) {
  TempDir dir;
  std::ostringstream out, err;
  // The stream is broken before the command starts, so no system call fails and the message ends
  // without a reason.
  out.setstate(std::ios::badbit);
  Environment env{out, err, dir.Folder(), false, [] { return kFreshSeed; }, RealFileSystem()};
  EXPECT_EQ(RunCommandLine({"generate", "--out", "-"}, env), kExitFileError);
  EXPECT_EQ(err.str(), "Stream write error: standard output\n");
}

// A standard output that takes what fits its buffer and fails when it is flushed, as a file
// on a full disk does.
class FullDiskBuffer : public std::streambuf {
 public:
  // 1 MiB of room, so the output of the commands below is accepted and the loss shows only at the
  // flush. Larger output would reach overflow() and fail while it is being written.
  FullDiskBuffer() : buffer_(1 << 20) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

 protected:
  // Called when the buffer is full; eof tells the stream that the character was not taken.
  int_type overflow(int_type) override { return traits_type::eof(); }
  // Called by flush(); -1 makes the stream set its badbit. A command that checks the stream only
  // before flushing would miss this and report success.
  int sync() override { return -1; }

 private:
  std::vector<char> buffer_;
};

TEST(CliTest, OutputLostWhenFlushedFailsEveryCommand) {
  TempDir dir;
  // The report that the `stats` and `edit` rows read. It must be made with a working stdout,
  // before the loop.
  ASSERT_EQ(RunIn(dir.Folder(), {"generate", "--seed", "2", "--out", "m.rep"}).exit, 0);
  const std::vector<std::string> commands[] = {
      {"generate", "--seed", "2", "--out", "n.rep"},
      {"generate", "--seed", "2", "--out", "-"},
      {"stats", "m.rep"},
      {"edit", "m.rep", "--move", "1", "5", "5", "--out", "e.rep"},
      {"--help"},
      {"--version"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(Joined(args));
    FullDiskBuffer full;
    std::ostream out(&full);
    std::ostringstream err;
    Environment env{out, err, dir.Folder(), false, [] { return kFreshSeed; }, RealFileSystem()};
    EXPECT_EQ(RunCommandLine(args, env), kExitFileError);
    // Only the presence of a message is checked, since the commands may have written notes such as
    // the seed to stderr as well.
    EXPECT_NE(err.str(), "");
  }
}

// Each row injects one fault into the file system and expects the message for the file it hits.
// The first two share a fault: with `--store-settings` the settings file is named, as it is
// written first, and without it the report is.
TEST(CliTest, FailedWritesEndWithTheProgramsMessageAndLoseNothing) {
  const std::string olderReport = "Orbivex Older FULL Report Turn 0 \r\n";
  const std::string olderSettings = "[Tavi-10]\r\nCountT=7\r\n";
  struct {
    const char* name;
    FileFaults faults;
    bool storeSettings;
    std::string err;  // with {dir} for the folder
  } cases[] = {
      {"settings not writable", FaultsWith([](FileFaults& f) { f.fail_create = true; }), true,
       "Unable to write to {dir}game.ini: {reason}\n"},
      {"report not creatable", FaultsWith([](FileFaults& f) { f.fail_create = true; }), false,
       "Cannot create file {dir}Kesmor1.rep: {reason}\n"},
      {"report write fails", FaultsWith([](FileFaults& f) { f.fail_write_at = 100; }), false,
       "Stream write error: {dir}Kesmor1.rep: {reason}\n"},
      {"report rename fails", FaultsWith([](FileFaults& f) { f.fail_rename = true; }), false,
       "Stream write error: {dir}Kesmor1.rep: {reason}\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Older versions of both files stand at the target paths, so a write that truncates its target
    // before it succeeds would be caught below.
    WriteBytes(dir.Path("Kesmor1.rep"), olderReport);
    WriteBytes(dir.Path("game.ini"), olderSettings);
    FaultyFileSystem files(c.faults);
    std::vector<std::string> args = {"generate", "--settings", "game.ini"};
    if (c.storeSettings) args.push_back("--store-settings");
    const CliResult r = RunIn(dir.Folder(), args, false, files);
    EXPECT_EQ(r.exit, kExitFileError);
    EXPECT_EQ(r.out, "");
    // The row's marks are filled in only here, because the folder is new for each row and the
    // reason comes from the fault helper.
    EXPECT_EQ(r.err, WithReason(WithDir(c.err, dir.Folder()), quarnel::testing::InjectedReason()));
    EXPECT_EQ(ReadBytes(dir.Path("Kesmor1.rep")), olderReport);
    EXPECT_EQ(ReadBytes(dir.Path("game.ini")), olderSettings);
    // Also shows that a half-written temporary file is removed after a failure, for instance when
    // writing stops at byte 100 or the rename fails.
    EXPECT_EQ(dir.Listing(), "Kesmor1.rep\ngame.ini\n");
  }
}

// Every file that cannot be read or written is named with the system's reason, so that
// the cases are told apart.
TEST(CliTest, FileFailuresNameThePathAndTheReason) {
  TempDir dir;
  const std::string d = dir.Folder();
  // Opening a FIFO in the usual way waits for the other end, which nobody opens here. A command
  // that did so would hang instead of giving its message.
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  // Two links that point at each other, so following either one ends in ELOOP.
  ASSERT_EQ(::symlink(dir.Path("loop2").c_str(), dir.Path("loop1").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("loop1").c_str(), dir.Path("loop2").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0755), 0);
  {
    std::ofstream big(dir.Path("big.rep"));  // sparse, just over the limit
  }
  // One byte over the limit is the smallest size that must be refused. The file takes up almost no
  // disk space, since nothing is written into it.
  std::filesystem::resize_file(dir.Path("big.rep"), kMaxReportBytes + 1);
  // One byte more than the 255 that Linux file systems commonly allow for a name.
  const std::string longName(256, 'n');
  const std::string device = "a device, not a regular file";
  const std::string fifo = "a FIFO, not a regular file";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"generate", "--out", "no/x.rep"},
       "Cannot create file " + d + "no/x.rep: " + SystemReason(ENOENT)},
      {{"generate", "--out", "fifo"}, "Cannot create file " + d + "fifo: " + fifo},
      {{"generate", "--out", "/dev/null"}, "Cannot create file /dev/null: " + device},
      {{"generate", "--out", "loop1"}, "Cannot create file " + d + "loop1: " + SystemReason(ELOOP)},
      {{"generate", "--out", longName},
       "Cannot create file " + d + longName + ": " + SystemReason(ENAMETOOLONG)},
      {{"generate", "--settings", "sub"}, "Cannot read " + d + "sub: " + SystemReason(EISDIR)},
      {{"stats", "none.rep"}, "Cannot read " + d + "none.rep: " + SystemReason(ENOENT)},
      {{"stats", "sub"}, "Cannot read " + d + "sub: " + SystemReason(EISDIR)},
      {{"stats", "fifo"}, "Cannot read " + d + "fifo: " + fifo},
      {{"stats", "/dev/zero"}, "Cannot read /dev/zero: " + device},
      {{"stats", "big.rep"}, "Cannot read " + d + "big.rep: larger than 256 MiB"},
  };
  // Taken once, after everything is set up. Since no row may change the folder, one listing serves
  // them all, whatever their order.
  const std::string before = dir.Listing();
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const CliResult r = RunIn(d, c.args);
    EXPECT_EQ(r.exit, kExitFileError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err + "\n");
    EXPECT_EQ(dir.Listing(), before);
  }
}

// A name's control characters never reach the file's name or the terminal raw, from
// whichever source the name comes; the report keeps the name as it is.
TEST(CliTest, ControlCharactersOfNamesAndPathsAreEscaped) {
  TempDir dir;
  // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
  // "\x01c" would be read as a single escape.
  const std::string name = "a\tb\x01" "c\x1b[7mX";
  WriteBytes(dir.Path("game.ini"), "[Tavi-10]\r\nNameGame=" + name + "\r\n");
  CliResult r = RunIn(dir.Folder(), {"generate", "--settings", "game.ini", "--seed", "1"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The tab, \x01 and \x1b each become one underscore, while "[7m" is printable and stays. That
  // gives a_b_c_[7mX.
  EXPECT_EQ(r.out, "Ok. -> " + dir.Path("a_b_c_[7mX.rep") + "\nSeed: 1\n");
  EXPECT_TRUE(ReadBytes(dir.Path("a_b_c_[7mX.rep"))
                  .starts_with("Orbivex " + name + " FULL Report Turn 0 \r\n"));

  // A path of the command line's, in a message and in the confirmation.
  r = RunIn(dir.Folder(), {"generate", "--out", "no\x1b[2J/x.rep"});
  // Unlike a game name, a path is used as typed and only its display is escaped: the single byte
  // 0x1b appears as the four characters \x1B.
  EXPECT_EQ(r.err, "Cannot create file " + dir.Folder() + "no\\x1B[2J/x.rep: " +
                       SystemReason(ENOENT) + "\n");
  r = RunIn(dir.Folder(), {"generate", "--seed", "1", "--out", "b\x07.rep"});
  EXPECT_EQ(r.out, "Ok. -> " + dir.Folder() + "b\\x07.rep\nSeed: 1\n");

  // A refused command line echoes what was typed.
  r = RunIn(dir.Folder(), {"generate", "--\x1b[2J"});
  EXPECT_EQ(r.exit, kExitUsage);
  EXPECT_NE(r.err.find("--\\x1B[2J"), std::string::npos) << r.err;
  // The raw byte must be gone altogether, not merely shown in escaped form somewhere in the line.
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);

  // A planet's name in the figures, as text and as CSV.
  WriteBytes(dir.Path("odd.rep"),
             "Size: 100 Planets: 1 Players: 12\r\n\r\nRace001 Planets\r\n\r\n"
             "# X Y N S P I R P $ M C L\r\n"
             "1 10.00 10.00 HW-\x1b]0;x\x07 1000.00 1000.00 1000.00 10.00 0 0.00 0.00 0.00 0.00\r\n");
  for (const char* format : {"text", "csv"}) {
    SCOPED_TRACE(format);
    r = RunIn(dir.Folder(), {"stats", "odd.rep", "--format", format});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("HW-\\x1B]0;x\\x07"), std::string::npos) << r.out;
    // The carriage return is looked for too: the report's lines end in \r\n, and that \r must not
    // be carried over into the figures.
    EXPECT_EQ(r.out.find_first_of("\x1b\x07\r"), std::string::npos);
  }
}

// A name longer than the settings file keeps is cut, and the cut is said.
TEST(CliTest, NameCutToWhatTheSettingsFileKeepsIsSaid) {
  TempDir dir;
  const struct {
    std::size_t length;
    std::string note;
  } cases[] = {
      {2047, ""},
      {2048, "Note: the game name of 2048 bytes is cut to 2047 bytes, as the settings file keeps it\n"},
      {5000, "Note: the game name of 5000 bytes is cut to 2047 bytes, as the settings file keeps it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // `--out` is needed because the default file name is made from the game name, which at this
    // length no usual file system would accept.
    const CliResult r = RunIn(dir.Folder(), {"generate", "--name", std::string(c.length, 'n'),
                                             "--seed", "1", "--out", "long.rep"});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, c.note);
    EXPECT_TRUE(ReadBytes(dir.Path("long.rep"))
                    .starts_with("Orbivex " + std::string(2047, 'n') + " FULL Report"));
  }
}

// A report this user may not read (root's, in a folder of root's) says so; the command runs
// in a child process as the user nobody, whom the permission bits stop.
TEST(CliTest, StatsOfAReportWithoutPermissionSaysSo) {
  // Only root can switch to another user, and root itself is not stopped by the file's mode, so
  // the test can't be done any other way.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  TempDir dir;
  WriteBytes(dir.Path("mine.rep"), "Size: 100 Planets: 0 Players: 12\r\n");
  ASSERT_EQ(::chmod(dir.Path("mine.rep").c_str(), 0600), 0);
  // The folder is opened to others, so that it is the report's own mode 0600 that stops the
  // reader.
  ASSERT_EQ(::chmod(dir.Folder().c_str(), 0755), 0);
  quarnel::testing::ChildProcess child([&](const auto&) {
    // The group goes first: once the user id is given up, the process no longer has the right to
    // change its group. If either call fails, the text returned can't match the expected message
    // and the test fails.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("no setuid");
    return RunIn(dir.Folder(), {"stats", "mine.rep"}).err;
  });
  // The temporary folder's parents may stop nobody before the file does: Permission denied
  // either way.
  EXPECT_EQ(child.Result(std::chrono::seconds(20)).value_or("<hung>"),
            "Cannot read " + dir.Path("mine.rep") + ": " + SystemReason(EACCES) + "\n");
}

// Real file system errors instead of injected ones: a small tmpfs is either filled up or remounted
// read-only. A full one fails while the report is being written, a read-only one already when the
// file is created, hence the two messages.
TEST(CliTest, FullOrReadOnlyFolderKeepsTheOlderReport) {
  struct {
    const char* name;
    bool readOnly;
    std::string err;    // with {dir} for the folder
    std::string files;  // what the folder holds afterwards
  } cases[] = {
      {"full", false, "Stream write error: {dir}Kesmor1.rep: " + SystemReason(ENOSPC) + "\n",
       "Kesmor1.rep\nfiller\n"},
      {"read-only", true, "Cannot create file {dir}Kesmor1.rep: " + SystemReason(EROFS) + "\n",
       "Kesmor1.rep\n"},
  };
  const std::string older = "Orbivex Older FULL Report Turn 0 \r\n\r\nolder lines\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string folder = dir.Path("small");
    TmpfsMount fs(folder, "size=64k");
    // Mounting needs rights that the test may not have. The skip leaves the whole test, not just
    // this row.
    if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << fs.error();
    const std::string path = folder + "/Kesmor1.rep";
    // Must come before the next step, after which the mount takes no more data.
    WriteBytes(path, older);
    if (c.readOnly) {
      ASSERT_TRUE(fs.Remount(MS_RDONLY));
    } else {
      ASSERT_TRUE(quarnel::testing::FillUp(folder + "/filler"));
    }
    // The slash is added because Path() gives none here, while the folder handed to RunIn is put
    // directly in front of the file name.
    const CliResult r = RunIn(folder + "/", {"generate", "--trash", "200"});
    EXPECT_EQ(r.exit, kExitFileError);
    EXPECT_EQ(r.out, "");
    // After the warning that the clusters are crowded.
    EXPECT_TRUE(r.err.starts_with("Expected before the run: about ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n" + WithDir(c.err, folder + "/"))) << r.err;
    EXPECT_TRUE(ReadBytes(path) == older);
    std::vector<std::string> names;  // no temporary file is left
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string() + "\n");
    }
    // A directory iterator gives no particular order, while `files` is written in sorted order
    // with a newline after each name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Joined(names, ""), c.files);
  }
}

}  // namespace
}  // namespace quarnel::cli
