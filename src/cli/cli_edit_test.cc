/*
 * Runs the edit command on a generated report and checks its exit code, its messages and the bytes
 * of the files it leaves. Before each test the fixture generates in.rep in a temporary folder and
 * keeps a copy of its bytes, so a test can tell edited text from original text. The commands run
 * through RunIn, without starting a process. Planet numbers and coordinates in the expectations
 * belong to the map of seed 5 and change if generation does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_test_support.h"
#include "testing/temp_dir.h"

namespace quarnel::cli {
namespace {

using testing::RunIn;
using quarnel::testing::ReadBytes;
using quarnel::testing::TempDir;

// A folder holding in.rep, a default map of seed 5 (192 planets, numbered 1 to 192).
class CliEdit : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, which would otherwise edit a report
  // that is not there.
  void SetUp() override {
    ASSERT_EQ(RunIn(dir_.Folder(), {"generate", "--seed", "5", "--out", "in.rep"}).exit, 0);
    original_ = ReadBytes(dir_.Path("in.rep"));
  }
  TempDir dir_;
  std::string original_;
};

TEST_F(CliEdit, SavedWithoutAnEditGivesTheSameBytesBesideTheReport) {
  const auto r = RunIn(dir_.Folder(), {"edit", "in.rep"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Ok. -> " + dir_.Path("in-edited.rep") + "\n");
  EXPECT_EQ(ReadBytes(dir_.Path("in-edited.rep")), original_);
  EXPECT_EQ(ReadBytes(dir_.Path("in.rep")), original_);
}

// The "\r\n" before a planet number ties a match to the start of a line, so "7 10.00" cannot be
// found inside the line of planet 17.
TEST_F(CliEdit, EditsApplyInOrderOrNothingIsWritten) {
  struct {
    std::vector<std::string> args;
    int exit;
    std::string inReport;   // a line the written report holds ("" when nothing is written)
    std::string notInReport;
    std::string said;       // a part of standard output or error
  } cases[] = {
      {{"--move", "7", "10.004", "20", "--delete", "8"}, 0, "\r\n7 10.00 20.00 ", "\r\n8 ", ""},
      {{"--move", "7", "1", "1", "--move", "7", "2", "3"}, 0, "\r\n7 2.00 3.00 ", "\r\n7 1.00 1.00", ""},
      {{"--delete", "8", "--renumber"}, 0, "Planets: 191 ", "\r\n192 ", ""},
      {{"--add", "R", "5", "6", "--size", "100", "--resources", "7", "--name", "R-Mine"},
       0, "\r\n193 5.00 6.00 R-Mine 100.00 7.00 0.00 0.00\r\n", "", ""},
      {{"--add", "HW", "5", "6", "--owner", "Race003", "--name", "HW-Mine"},
       0, "\r\n193 5.00 6.00 HW-Mine 1000.00 1000.00 1000.00 10.00 Drive 0.00 0.00 0.00 1000.00\r\n",
       "", "Seed: 4242"},
      {{"--delete", "999"}, 2, "", "", "edit: --delete 999: no planet number 999"},
      {{"--move", "7", "1", "1", "--delete", "999"}, 2, "", "", "no planet number 999"},
      {{"--add", "Q", "1", "2"}, 2, "", "", "is not a kind"},
      {{"--add", "DW", "1", "2"}, 2, "", "", "needs a race"},
      {{"--size", "5"}, 2, "", "", "belongs to an --add"},
      {{"--move", "7", "x", "1"}, 2, "", "", "x is not a number"},
      {{"--set-owner", "7", "Race013"}, 2, "", "", "is not Race001"},
      {{"--frobnicate"}, 2, "", "", "unknown option --frobnicate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Joined(c.args));
    std::vector<std::string> args = {"edit", "in.rep", "--out", "e.rep"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Without this, a refused row would find the report of the row before it and fail the check
    // for an empty file.
    std::remove(dir_.Path("e.rep").c_str());
    const auto r = RunIn(dir_.Folder(), args);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    // An empty text is found at position 0, so a row with nothing to say passes here.
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
    const std::string written = ReadBytes(dir_.Path("e.rep"));
    // An empty inReport marks a refused row. Its --move 7 may be valid by itself, yet the bad
    // --delete 999 after it must keep the whole report from being written.
    if (c.inReport.empty()) {
      EXPECT_TRUE(written.empty());
      continue;
    }
    EXPECT_NE(written.find(c.inReport), std::string::npos);
    // Searching for an empty text would succeed in any report, so such rows skip this check.
    if (!c.notInReport.empty()) {
      EXPECT_EQ(written.find(c.notInReport), std::string::npos);
    }
  }
}

TEST_F(CliEdit, OwnerChangesAndTheReportOnStandardOutput) {
  // Seed 5's map has Race001's home world as planet 178.
  ASSERT_NE(original_.find("\r\n178 92.50 57.50 HW-"), std::string::npos);
  const auto r = RunIn(dir_.Folder(), {"edit", "in.rep", "--set-owner", "178", "Uninhabited",
                                       "--out", "-"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // One world fewer for Race001; the map keeps its planet count.
  EXPECT_NE(r.out.find("Size: 300 Planets: 192 Players: 12\r\n"), std::string::npos);
  EXPECT_NE(r.out.find("Status of Players (total 23.00 votes)\r\n"), std::string::npos);
  EXPECT_NE(r.out.find("\r\nRace001 1.00 1.00 1.00 1.00 1000.00 1000.00 2 0.00 1.00 Race001\r\n"),
            std::string::npos);
  // The planet keeps its number, place and name, but an uninhabited planet's line has four values
  // after the name where an owned home's has nine.
  EXPECT_NE(r.out.find("\r\n178 92.50 57.50 HW-5945-80 1000.00 10.00 0.00 0.00\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadBytes(dir_.Path("in-edited.rep")), "");
}

TEST_F(CliEdit, FileErrors) {
  EXPECT_EQ(RunIn(dir_.Folder(), {"edit", "missing.rep"}).exit, 1);
  // A folder cannot be written as a file, so the failure is on the output side here.
  EXPECT_EQ(RunIn(dir_.Folder(), {"edit", "in.rep", "--out", dir_.Folder()}).exit, 1);
  EXPECT_EQ(RunIn(dir_.Folder(), {"edit"}).exit, 2);
}

}  // namespace
}  // namespace quarnel::cli
