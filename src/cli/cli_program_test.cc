// The built program itself, in a child process: exit codes and what goes to which stream.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace {

using quarnel::testing::ReadBytes;
using quarnel::testing::TempDir;

// `exit` stays -1 when the fork or the wait failed or a signal ended the program, so a test that
// expects a real exit code fails.
struct Finished {
  int exit = -1;
  std::string out, err;
};

// Runs build/quarnel-cli with `args` in `folder`, stdin closed, stdout and stderr to files
// (stdout to `stdoutTo` when given).
Finished RunProgram(const TempDir& folder, const std::vector<std::string>& args,
                    const std::string& stdoutTo = "") {
  // The capture files get a folder of their own; in `folder` they would show up in the listing the
  // test compares at its end.
  TempDir streams;
  const std::string outPath = stdoutTo.empty() ? streams.Path("out") : stdoutTo;
  const std::string errPath = streams.Path("err");
  std::vector<std::string> argvText = {QUARNEL_CLI_PROGRAM};
  argvText.insert(argvText.end(), args.begin(), args.end());
  // execv takes a null-terminated array of pointers. These point into argvText, which must not
  // change from here on.
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string cwd = folder.Folder();

  const pid_t child = ::fork();
  if (child == 0) {
    // Both files are opened before the chdir, so a relative path means the same place to the child
    // as to the parent.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves out the exit handlers and stream buffers copied from the parent. 127 matches
    // none of the codes expected below.
    if (out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::close(STDIN_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Finished f;
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    f.exit = WEXITSTATUS(status);
  }
  // With `stdoutTo` given, `out` stays empty: reading /dev/full back would yield zero bytes
  // without end.
  if (stdoutTo.empty()) f.out = ReadBytes(outPath);
  f.err = ReadBytes(errPath);
  return f;
}

TEST(CliProgramTest, ExitCodesAndStreams) {
  TempDir dir;
  const Finished made = RunProgram(dir, {"generate", "--seed", "5"});
  EXPECT_EQ(made.exit, 0);
  EXPECT_EQ(made.out, "Ok. -> " + dir.Folder() + "Kesmor1.rep\nSeed: 5\n");
  EXPECT_EQ(made.err, "");

  // The same seed as above, so stdout must equal that file byte for byte; the seed line goes to
  // stderr to keep the report unmixed.
  const Finished piped = RunProgram(dir, {"generate", "--seed", "5", "--out", "-"});
  EXPECT_EQ(piped.exit, 0);
  EXPECT_TRUE(piped.out == ReadBytes(dir.Path("Kesmor1.rep")));
  EXPECT_EQ(piped.err, "Seed: 5\n");

  const Finished fresh = RunProgram(dir, {"generate", "--out", "fresh.rep"});
  EXPECT_EQ(fresh.exit, 0);
  // No seed is given, so its number can't be known beforehand and only the text in front of it is
  // compared.
  EXPECT_TRUE(fresh.out.starts_with("Ok. -> " + dir.Folder() + "fresh.rep\nSeed: ")) << fresh.out;

  const Finished refused = RunProgram(dir, {"generate", "--hw", "two"});
  EXPECT_EQ(refused.exit, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "quarnel-cli: --hw: 'two' is not a whole number\n");

  // 90000 planets for each of 12 races make 1,080,000, past the limit of 1,000,000 before the
  // other kinds are added.
  const Finished limit = RunProgram(dir, {"generate", "--trash", "90000"});
  EXPECT_EQ(limit.exit, 3);
  EXPECT_EQ(limit.out, "");
  EXPECT_TRUE(limit.err.starts_with("Too many planets: ")) << limit.err;

  const Finished unwritable = RunProgram(dir, {"generate", "--out", "no/such/folder.rep"});
  EXPECT_EQ(unwritable.exit, 1);
  EXPECT_EQ(unwritable.out, "");
  EXPECT_EQ(unwritable.err, "Cannot create file " + dir.Folder() +
                                "no/such/folder.rep: No such file or directory\n");

  const Finished figures = RunProgram(dir, {"stats", "Kesmor1.rep", "--format", "csv"});
  EXPECT_EQ(figures.exit, 0);
  EXPECT_TRUE(figures.out.starts_with("race,home,")) << figures.out;
  EXPECT_EQ(figures.err, "");

  const Finished noReport = RunProgram(dir, {"stats", "none.rep"});
  EXPECT_EQ(noReport.exit, 1);
  EXPECT_EQ(noReport.out, "");
  EXPECT_EQ(noReport.err, "Cannot read " + dir.Folder() + "none.rep: No such file or directory\n");

  // The result lines lost on a full disk: the report is written, the command still fails.
  const Finished full = RunProgram(dir, {"generate", "--out", "full.rep"}, "/dev/full");
  EXPECT_EQ(full.exit, 1);
  EXPECT_EQ(full.err, "Stream write error: standard output: No space left on device\n");

  const Finished version = RunProgram(dir, {"--version"});
  EXPECT_EQ(version.exit, 0);
  EXPECT_EQ(version.out, "quarnel-cli " QUARNEL_VERSION "\n");
  EXPECT_EQ(version.err, "");

  // Three runs left a report. The refused, over-limit and failed ones left nothing, not even a
  // temporary file.
  EXPECT_EQ(dir.Listing(), "Kesmor1.rep\nfresh.rep\nfull.rep\n");
}

}  // namespace
