// The generation run: from the window's fields to the saved report, without any window; and
// the report of a generated map, which every program that saves one assembles the same way.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "files/files.h"
#include "mapgen/map.h"
#include "settings/settings.h"
#include "text/packed_lines.h"
#include "text/text.h"

namespace quarnel {

// The game name a run uses, and puts into the name field, when the field is blank.
inline constexpr const char* kBlankGameName = "kesmor1";

// The error for a seed text that is not a seed (UTF-8).
inline constexpr const char* kSeedError =
    "Зерно должно быть целым числом от 0 до 18446744073709551615";

// The window's fields as the window read them: the four edit texts and the seed text
// (Windows-1251 bytes), and the seven counts (a count text that is not an integer is
// already 0).
struct RunFields {
  std::string edit1;  // map size
  std::string edit2;  // cluster size Rc
  std::string edit3;  // pair coefficient Kc
  std::string edit4;  // game name
  std::int32_t countHW = 0, countDW = 0, countS = 0, countB = 0, countN = 0, countR = 0, countT = 0;
  std::string seed;  // blank: a fresh seed for this run
};

// Where a run keeps its files: the settings file's folder and the report's, each ending in
// "/".
struct RunPaths {
  std::string settingsFolder;
  std::string reportFolder;
};

// What the run needs of the window. Texts shown to the user are UTF-8, the file system's
// encoding: the folders come from the system and the report's name on disk is the game name
// converted from Windows-1251.
class RunView {
 public:
  virtual ~RunView() = default;
  // The progress gauge, 0 to 100.
  virtual int Progress() = 0;
  virtual void SetProgress(int value) = 0;
  // Lets the window repaint and handle its input; called between the steps of a run.
  virtual void ProcessPendingMessages() = 0;
  // Puts a game name (Windows-1251 bytes) into the name field Edit4.
  virtual void SetGameNameField(const std::string& cp1251) = 0;
  // Shows a modal message (UTF-8) with an OK button; returns when the user has closed it.
  virtual void ShowMessage(const std::string& utf8) = 0;
  // While the clusters are made, about every message interval, the planets placed so far
  // of the map's total (each such call is followed by one ProcessPendingMessages); once more
  // when all are made, with the planets of the map.
  virtual void ShowPlanetsPlaced(std::int64_t placed, std::int64_t total) {
    static_cast<void>(placed);
    static_cast<void>(total);
  }
};

// The run's three line lists, owned by the window and kept between runs; every run clears
// each one before it uses it.
struct RunLists {
  PackedLines report;  // the report
  TextLines planets;   // every planet line of the map with its owner tag, numbered
  TextLines players;   // the player lines of the races, sorted
};

struct RunOptions {
  // How the spacing tests of the clusters find nearby planets; both give the same report.
  SpacingSearch search = SpacingSearch::kIndexed;
  // While the clusters are made, the run lets the window handle its messages (and shows
  // the planets placed) this often.
  std::chrono::milliseconds messageInterval{50};
  // The file system of the settings file and the report; nullptr is the disk.
  FileSystem* files = nullptr;
  // Threads of the generation (GenerateOptions::threads); every count gives the same report.
  unsigned threads = 0;
  // Where a run without a typed seed takes its seed; FreshSeed when empty.
  std::function<std::uint64_t()> freshSeed;
  // When set and true, the run stops soon and writes no report (an older report stays, no
  // temporary file is left).
  const std::atomic<bool>* cancel = nullptr;
};

struct RunOutcome {
  // False when the run was dropped through the cancel flag.
  bool completed = false;
  // The run seed (also for a dropped run).
  std::uint64_t seed = 0;
  // The report written; empty unless completed.
  std::string reportPath;
  // What each race's cluster took (GeneratedMap::races), once the map is made.
  std::array<RaceOutcome, kRaces> races{};
  // The values read back from the settings file, which the run worked with; the defaults
  // until the settings are stored.
  Settings used;
};

// The run refuses its parameters. what() is the UTF-8 text for the error box.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The seed a text spells: blanks (spaces, tabs) around it ignored, then decimal digits only,
// of a value from 0 to 18446744073709551615. nullopt for any other text, a blank one too.
std::optional<std::uint64_t> ParseSeed(std::string_view text);

// The values a run takes from its fields, before they are stored: the name trimmed
// (kBlankGameName when blank), the map size truncated toward zero (300 when the field is
// not a number or the whole part does not fit 32 bits), Rc and Kc as TextToReal reads them
// (25 and 0.7 when not numbers), the counts as they are.
Settings SettingsFromFields(const RunFields& fields);

// Throws RunError "Слишком много планет: N (не больше 1000000). Уменьшите количество планет
// на расу." when the settings make more than kMaxPlanets planets.
void RefuseOverPlanetLimit(const Settings& settings);

// What report assembly lets its caller do between its steps.
struct ReportSteps {
  // After the header, after each of the 12 player lines, after the status of players and
  // after each of the 13 owner blocks.
  std::function<void()> afterStep;
  // After each owner's lines are selected, before its block is written.
  std::function<void()> afterSelection;
  // When set, receives the player list as the assembly leaves it: the twelve player lines,
  // sorted. (The owners' lines are taken from the planet list where they stand and written
  // into the report; they are not copied into a list of their own.)
  TextLines* players = nullptr;
  // When set and true, the assembly stops soon (the report is then incomplete, for the
  // caller to drop).
  const std::atomic<bool>* cancel = nullptr;
  // Threads sharing the owner blocks (0: min(12, hardware threads)); every count gives the
  // same report.
  unsigned threads = 0;
};

// The report of a map: the header (game name, turn 0, size, planets, 12 players), one player
// line per race computed from the counts, the status of players, and the blocks of Race001
// to Race012 (Full lines) and of the uninhabited planets (Brief lines), each listing its
// planets in map order. `settings` are the values read back that the map was made from.
// The lines are kept in one buffer (about a third of the memory of separate strings for the
// short lines of the uninhabited planets).
PackedLines AssembleReport(const Settings& settings, const GeneratedMap& map,
                           const ReportSteps& steps = {});

// reportFolder + SafeFileName(gameName) converted from Windows-1251 to UTF-8 + ".rep".
std::string ReportPath(const std::string& reportFolder, std::string_view gameName);

// Replaces the file at path with every line followed by CR LF. Throws FileError
// "Cannot create file <path>" or "Stream write error"; an older file then stays as it was.
// Returns false, having written nothing (an older file stays, no temporary file is left),
// when *cancel becomes true while the lines are written.
bool SaveReport(const std::string& path, const PackedLines& report,
                FileSystem& files = RealFileSystem(), const std::atomic<bool>* cancel = nullptr);
bool SaveReport(const std::string& path, const TextLines& report,
                FileSystem& files = RealFileSystem(), const std::atomic<bool>* cancel = nullptr);

// One generation run (the click of Button2): the seed (RunError kSeedError for a text that
// is not one), the fields' values (RunError over the planet limit), stored in and read back
// from the settings file, the map of the values read back and the seed, its report saved in
// the report folder and confirmed. The gauge goes 0, then during the clusters up to 24 with the
// share of the planets placed (at least 2 for each cluster finished; never back), 26 (after
// the shuffle), 28 … 80 (the report's steps), 100 (saved). Catches nothing: FileError from
// the settings file or the report and RunError end it where they arise; nothing is stored
// for a RunError. A run dropped through options.cancel returns with completed false and
// writes no report.
RunOutcome Button2Run(const RunFields& fields, const RunPaths& paths, RunView& view,
                      RunLists& lists, const RunOptions& options = {});

}  // namespace quarnel
