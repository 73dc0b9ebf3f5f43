// One session of the program, the same for the window and quarnel-cli: the start-up (where
// the files live, what a killed save left, the settings restored) and the path from entered
// values to a saved report.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/files.h"
#include "mapgen/forecast.h"
#include "mapgen/map.h"
#include "run/run.h"
#include "settings/settings.h"
#include "text/packed_lines.h"
#include "text/text.h"

namespace quarnel {

// What a session finds at start-up.
struct StartUp {
  // Where the settings file is kept (ending in "/").
  std::string settingsFolder;
  // The values loaded from it (the defaults for a missing file or key).
  Settings settings;
  // Why the store of those values back into the file failed; nullopt when they were stored.
  std::optional<FileError> storeError;
};

// The start-up: the settings folder chosen (ChooseFolder of programFolder and
// userSettingsFolder), the temporaries a killed save left there removed, the settings loaded
// and stored back at once, so that the file holds every key in the file's order. A failed
// store is no reason not to start: its message is returned.
StartUp StartSession(const std::string& programFolder, const std::string& userSettingsFolder,
                     FileSystem& files);

// What a run tells its caller while it goes, and how the caller stops it. Every member may be
// left unset. The calls are made on the thread that runs, one at a time.
struct RunCallbacks {
  // The gauge, 0 to 100.
  std::function<void(int percent)> progress;
  // While the clusters are made, about every RunOptions::messageInterval, the planets placed
  // so far of the map's total; once more when all are made, with the planets of the map.
  std::function<void(std::int64_t placed, std::int64_t total)> planetsPlaced;
  // The game name field was blank: the name the run uses instead (Windows-1251 bytes).
  std::function<void(const std::string& cp1251)> blankNameReplaced;
  // When set and true, the run stops soon and writes no report (an older report stays, no
  // temporary file is left).
  const std::atomic<bool>* cancel = nullptr;
};

struct RunOptions {
  // How the spacing tests of the clusters find nearby planets; both give the same report.
  SpacingSearch search = SpacingSearch::kIndexed;
  // While the clusters are made, the planets placed are told this often.
  std::chrono::milliseconds messageInterval{50};
  // Threads of the generation and of the report's owner blocks; every count gives the same
  // report.
  unsigned threads = 0;
  // Where a run without a typed seed takes its seed; FreshSeed when empty.
  std::function<std::uint64_t()> freshSeed;
  // Mirrored clusters (GenerateOptions::mirror): every race's cluster a turned copy of
  // Race001's. Not a setting: the settings file knows nothing of it.
  bool mirror = false;
};

// The run's three line lists.
struct RunLists {
  PackedLines report;  // the report
  PlanetList planets;  // every planet of the map, its line and owner, numbered
  TextLines players;   // the player lines of the races, sorted
};

struct RunOutcome {
  // False when the run was dropped through the cancel flag.
  bool completed = false;
  // The seed of the map made (also for a dropped run).
  std::uint64_t seed = 0;
  // The report written; empty unless completed, or when the report was not to be saved.
  std::string reportPath;
  // The confirmation for the user, "Ok. -> <reportPath>" (UTF-8); empty unless saved.
  std::string confirmation;
  // What each race's cluster took (GeneratedMap::races), once the map is made.
  std::array<RaceOutcome, kRaces> races{};
  // The values read back from the settings file (or as it would give them back), which the
  // run worked with; the defaults until the settings are stored.
  Settings used;
  // Told of the values used before the map is made: why it has no planets (WhyNoPlanets),
  // and the placements expected to keep no spacing (EstimateUnspaced).
  EmptyMapCauses empty;
  double estimatedUnspaced = 0;
  // The report and the map's lines; empty for a run refused or dropped before them.
  RunLists lists;
};

// What the generate-and-save path is asked to do.
struct RunRequest {
  // The values entered, before they are stored.
  Settings entered;
  // The seed of the map.
  std::uint64_t seed = 0;
  // The settings file the values are stored in and read back from; without one they are
  // taken as that file would give them back (AsStored) and no settings file is touched.
  std::optional<std::string> settingsFile;
  // Where the report goes: this file, or else ReportPath(reportFolder, the game name used).
  std::optional<std::string> reportFile;
  std::string reportFolder;
  // False: the report is assembled but not saved (the caller writes it elsewhere).
  bool saveReport = true;
};

// The seed of try k (from 1) of a search for the fairest of several maps: the seed itself
// for the first try, and for try k >= 2 output k - 1 of SplitMix64 started at the seed
// (StreamSeed(seed, k - 2)). A winner's seed given as the seed of one try makes it again.
std::uint64_t TrySeed(std::uint64_t seed, int k);

// The generation step of a run: the map of `settings` (values read back) for `seed`, with
// the planets placed told through callbacks.planetsPlaced and the end of each cluster
// through onClusterDone (when set).
GeneratedMap GenerateRunMap(const Settings& settings, std::uint64_t seed,
                            const RunOptions& options, const RunCallbacks& callbacks,
                            const std::function<void()>& onClusterDone = {});

// The fairest of several maps: try k = 1 .. tries is made by makeMap(k, TrySeed(seed, k))
// and scored by score(k, map), lower being fairer; the lowest score wins, the earliest of
// equal ones. kept(k), when set, is called each time try k becomes the fairest so far (the
// first try always does). A dropped map (cancelled) ends the search with that map.
struct FairestMap {
  int tryNumber = 0;
  double score = 0;
  GeneratedMap map;
};
FairestMap GenerateFairest(int tries, std::uint64_t seed,
                           const std::function<GeneratedMap(int k, std::uint64_t seed)>& makeMap,
                           const std::function<double(int k, const GeneratedMap& map)>& score,
                           const std::function<void(int k)>& kept = {});

// How the generate-and-save path makes its map from the values read back; GenerateRunMap of
// the request's seed when not given.
using MapStep = std::function<GeneratedMap(const Settings& used)>;

// The generate-and-save path: the entered values refused over the planet limit (RunError,
// before anything is stored), stored and read back (or AsStored), refused again on what was
// read back; the map (makeMap); its report assembled and saved, and confirmed. During the
// clusters the gauge follows the share of the planets placed, up to 24 (at least 2 for each
// cluster finished; never back); then 26 (after the map), 28 … 80 (the report's steps), 100
// (saved). FileError from the settings file or the report and RunError end it where they
// arise. A run dropped through callbacks.cancel returns with completed false and writes no
// report.
RunOutcome GenerateAndSave(const RunRequest& request, FileSystem& files,
                           const RunOptions& options = {}, const RunCallbacks& callbacks = {},
                           const MapStep& makeMap = {});

// What the click of Button2 asks of the generate-and-save path: the gauge set to 0, the seed
// (RunError kBadSeed for a text that is not one; blank: a fresh one), the fields' values
// (SettingsFromFields; a blank name's replacement told), the settings file in
// paths.settingsFolder and the report in paths.reportFolder.
RunRequest Button2Request(const RunFields& fields, const RunPaths& paths,
                          const RunOptions& options = {}, const RunCallbacks& callbacks = {});

// One generation run of the window (the click of Button2): GenerateAndSave of
// Button2Request.
RunOutcome Button2Run(const RunFields& fields, const RunPaths& paths, FileSystem& files,
                      const RunOptions& options = {}, const RunCallbacks& callbacks = {});

}  // namespace quarnel
