/*
 * Sorts the window program's arguments into one of four outcomes in a single pass and builds the
 * two texts it can print. A call for help or the version returns at once, while a refusal is only
 * noted and the scan goes on, so a later --help still wins over an earlier mistake.
 */
#include "ui/command_line.h"

namespace quarnel {

WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments) {
  using Action = WindowCommandLine::Action;
  WindowCommandLine line;
  bool filesOnly = false;
  for (const std::string& argument : arguments) {
    // A lone "-" is too short for an option and counts as a file; after "--" nothing is an option.
    const bool option = !filesOnly && argument.size() > 1 && argument[0] == '-';
    if (!filesOnly && argument == "--") {
      filesOnly = true;
    } else if (option && (argument == "-h" || argument == "--help")) {
      return WindowCommandLine{Action::kHelp, {}, {}};
    } else if (option && (argument == "-v" || argument == "--version")) {
      return WindowCommandLine{Action::kVersion, {}, {}};
    } else if (option) {
      // Files that follow a refusal change nothing; a further unknown option replaces the message.
      line = WindowCommandLine{Action::kRefused, {}, "unknown option " + argument};
    } else if (line.action == Action::kOpenWindow && !line.report.empty()) {
      line = WindowCommandLine{Action::kRefused, {}, "one report at a time: " + argument};
    } else if (line.action == Action::kOpenWindow) {
      line.report = argument;
    }
  }
  return line;
}

std::string VersionText() { return std::string("quarnel ") + QUARNEL_VERSION + "\n"; }

std::string HelpText() {
  return "Makes star maps for Orbivex in the window and shows the map and fairness of any "
         "report.\n"
         "Usage: quarnel [OPTIONS] [REPORT.rep]\n"
         "\n"
         "  REPORT.rep     open this report in the map panel\n"
         "  -h, --help     print this help message and exit\n"
         "  -v, --version  print the program's version and exit\n"
         "\n"
         "Without a display only --help and --version work. quarnel-cli makes maps without "
         "a window.\n";
}

}  // namespace quarnel
