// The command line of quarnel-cli read into one request, with strict checks of every value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analysis/analysis.h"
#include "values/values.h"

namespace quarnel::cli {

// Exit codes of the program, one for each way a command can end.
enum ExitCode : int {
  kExitOk = 0,
  kExitFileError = 1,    // a file could not be read or written
  kExitUsage = 2,        // the command line is wrong; nothing was read or written
  kExitPlanetLimit = 3,  // the map would have more planets than a run may make
};

// The largest --tries: a try at the planet limit takes seconds, so a larger count is a slip
// (a count of 2^31 ran for ever); at the default values 10000 tries take under a minute.
inline constexpr int kMaxTries = 10000;
// The largest --threads: a map's work splits into 12 clusters and per-thread pieces of the
// shuffle and the report, so threads beyond the processors only cost their start (the report
// is the same on any count); 256 is above the processors of any machine it is meant for.
inline constexpr int kMaxThreads = 256;

// The fields of a map that the command line sets: for each field given, given[id] and its
// value in `values` (the size its whole part, the name Windows-1251 bytes); an absent one
// keeps the value it starts from (the settings file of --settings, else the defaults).
struct FieldOverrides {
  Settings values;
  std::array<bool, kSettingsCount> given{};
};

// `quarnel-cli generate`: one map, or the fairest of several.
struct GenerateRequest {
  std::optional<std::string> settingsFile;  // --settings FILE
  bool storeSettings = false;               // --store-settings: write the run's values back
  FieldOverrides fields;
  std::optional<std::uint64_t> seed;  // absent: a fresh one
  unsigned threads = 0;               // 0: every hardware thread
  std::optional<std::string> out;     // absent: <game>.rep in the working folder; "-": stdout
  int tries = 1;
  bool stats = false;  // print the figures of the map written
  ScoreBy scoreBy = ScoreBy::kValue;  // --score-by: what the tries and the figures weigh
  bool mirror = false;      // --mirror: every race's cluster a turned copy of Race001's
  bool allowEmpty = false;  // --allow-empty: make a map without planets rather than refuse
};

enum class StatsFormat { kText, kJson, kCsv };

// `quarnel-cli stats FILE.rep`: the fairness figures of a report.
struct StatsRequest {
  std::string report;
  std::optional<double> radius;  // absent: the reader's default
  StatsFormat format = StatsFormat::kText;
  ScoreBy scoreBy = ScoreBy::kValue;  // --score-by
};

// A text to print on stdout and exit 0 with (--help, --version).
struct ShowText {
  std::string text;
};

// The command line is refused: one line for stderr, exit kExitUsage.
struct UsageError {
  std::string line;
};

using Command = std::variant<GenerateRequest, StatsRequest, ShowText, UsageError>;

// The program's version, as the build names it.
std::string VersionText();

// Reads the arguments after the program's name. Never throws; every fault of the command
// line is one UsageError naming the option and the value.
Command ParseCommandLine(const std::vector<std::string>& args);

}  // namespace quarnel::cli
