/*
 * Checks the command line reader with a table of argument lists and expected results, and the
 * version and help texts by their content. Each row compares all three fields of the result, so
 * the table also shows that a refusal drops the report and that help leaves the error empty.
 */
#include "ui/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarnel {
namespace {

using Action = WindowCommandLine::Action;

TEST(WindowCommandLineTest, ReadsHelpVersionAndOneReport) {
  const struct {
    std::vector<std::string> arguments;
    Action action;
    std::string report;
    std::string error;
  } cases[] = {
      {{}, Action::kOpenWindow, "", ""},
      {{"game.rep"}, Action::kOpenWindow, "game.rep", ""},
      {{"--help"}, Action::kHelp, "", ""},
      {{"-h"}, Action::kHelp, "", ""},
      {{"--version"}, Action::kVersion, "", ""},
      {{"-v"}, Action::kVersion, "", ""},
      // The first call for help or the version wins, whatever stands around it.
      {{"a.rep", "--version", "--help"}, Action::kVersion, "", ""},
      {{"--bogus", "--help"}, Action::kHelp, "", ""},
      {{"--bogus"}, Action::kRefused, "", "unknown option --bogus"},
      {{"-platform", "xcb"}, Action::kRefused, "", "unknown option -platform"},
      {{"a.rep", "b.rep"}, Action::kRefused, "", "one report at a time: b.rep"},
      // After "--" everything is a file; a lone "-" is one too.
      {{"--", "--help"}, Action::kOpenWindow, "--help", ""},
      {{"-"}, Action::kOpenWindow, "-", ""},
  };
  for (const auto& c : cases) {
    // The arguments go into the trace, so a failure names its row; the quotes keep an empty
    // argument visible.
    std::string shown;
    for (const auto& a : c.arguments) shown += "'" + a + "' ";
    SCOPED_TRACE(shown);
    const WindowCommandLine line = ParseWindowCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.report, c.report);
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(WindowCommandLineTest, TextsNameTheProgramAndItsOptions) {
  EXPECT_EQ(VersionText(), std::string("quarnel ") + QUARNEL_VERSION + "\n");
  // Only these words are looked for, so the help text may be reworded around them.
  for (const char* word : {"Usage: quarnel", "--help", "--version", "REPORT.rep"}) {
    EXPECT_NE(HelpText().find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace quarnel
