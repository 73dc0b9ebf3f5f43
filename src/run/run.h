// The pieces of a generation run, without any window: the window's fields read as values,
// the planet limit, and the report of a generated map, which every program that saves one
// assembles and saves the same way.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "files/files.h"
#include "mapgen/map.h"
#include "values/values.h"
#include "text/packed_lines.h"
#include "text/text.h"

namespace quarnel {

// The game name a run uses, and puts into the name field, when the field is blank.
inline constexpr const char* kBlankGameName = "kesmor1";

// The window's fields as the window read them, Windows-1251 bytes: the text of each
// parameter's field (a count's field gives its integer in decimal; a count text that is not
// an integer is already "0"), and the seed text.
struct RunFields {
  std::array<std::string, kSettingsCount> texts;  // by setting::Id
  std::string seed;                               // blank: a fresh seed for this run

  std::string& operator[](setting::Id id) { return texts[id]; }
  const std::string& operator[](setting::Id id) const { return texts[id]; }
  void SetCount(setting::Id id, std::int32_t value) { texts[id] = std::to_string(value); }
};

// Where a run keeps its files: the settings file's folder and the report's, each ending in
// "/".
struct RunPaths {
  std::string settingsFolder;
  std::string reportFolder;
};

// Why a run refuses its parameters.
enum class Refusal {
  kBadSeed,         // the seed text is no seed (ParseSeed)
  kTooManyPlanets,  // the settings make more than kMaxPlanets planets
};

// The run refuses its parameters; nothing is stored or written. planned() is the planets the
// settings would make (kTooManyPlanets). what() says it in English.
class RunError : public Error {
 public:
  explicit RunError(Refusal refusal, std::int64_t planned = 0);
  Refusal refusal() const { return refusal_; }
  std::int64_t planned() const { return planned_; }

 private:
  Refusal refusal_;
  std::int64_t planned_;
};

// The seed a text spells: blanks (spaces, tabs) around it ignored, then decimal digits only,
// of a value from 0 to 18446744073709551615. nullopt for any other text, a blank one too.
std::optional<std::uint64_t> ParseSeed(std::string_view text);

// The values a run takes from its fields, before they are stored: the name trimmed
// (kBlankGameName when blank), the map size truncated toward zero (300 when the field is
// not a number or the whole part does not fit 32 bits), Rc and Kc as TextToReal reads them
// (25 and 0.7 when not numbers), the counts as they are.
Settings SettingsFromFields(const RunFields& fields);

// Throws RunError kTooManyPlanets when the settings make more than kMaxPlanets planets.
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
  // When set, the threads that share the owner blocks (else a pool of `threads` is made).
  WorkerPool* pool = nullptr;
  // When set, called each time more of the report's first lines are final (none of them
  // changes afterwards), one call at a time and in order, on the calling thread or on one of
  // the pool's: with the report as it stands and how many of its first lines are final.
  // Between the calls the report may grow and move.
  std::function<void(const PackedLines& report, std::size_t finalLines)> linesFinal;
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
// kCannotCreate or kWriteFailed; an older file then stays as it was.
// Returns false, having written nothing (an older file stays, no temporary file is left),
// when *cancel becomes true while the lines are written.
bool SaveReport(const std::string& path, const PackedLines& report, FileSystem& files,
                const std::atomic<bool>* cancel = nullptr);
bool SaveReport(const std::string& path, const TextLines& report, FileSystem& files,
                const std::atomic<bool>* cancel = nullptr);

}  // namespace quarnel
