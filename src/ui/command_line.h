// The window program's command line, read before any window or display is needed: a call for
// help or the version, or a report to open.
#pragma once

#include <string>
#include <vector>

namespace quarnel {

struct WindowCommandLine {
  enum class Action {
    kOpenWindow,  // the window, with `report` opened in its map panel when given
    kHelp,        // print HelpText() and end with status 0
    kVersion,     // print VersionText() and end with status 0
    kRefused,     // print `error` and the hint to standard error and end with status 2
  };
  Action action = Action::kOpenWindow;
  std::string report;  // as given (may be relative)
  std::string error;
};

// Reads the arguments after the program's name: -h or --help, -v or --version (the first of
// these wins), at most one report file (an argument after "--" is a file even if it starts
// with "-"). Any other option, or a second file, is refused: the toolkit's own options
// (-platform, -style …) are to be taken out first, as constructing the application does. A
// call for help or the version is found among them all the same, so the program reads the
// raw arguments for it before it needs a display.
WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments);

// "quarnel <version>\n".
std::string VersionText();

// What --help prints.
std::string HelpText();

}  // namespace quarnel
