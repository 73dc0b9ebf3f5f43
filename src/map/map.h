// The map model: every planet's number, position, name, kind, owner, size and resources, with
// its report line, built from a run's tagged planet lines or read from a report.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "report/planet_list.h"

namespace quarnel {

// Thrown by a long step over a map (reading a report, working out its figures) when the
// stop token it was given asks it to stop: nothing of its work is kept.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

// Throws Cancelled when `stop` asks to stop; cheap enough to call every few thousand items.
inline void ThrowIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw Cancelled();
}

// The number of races on every map; races are numbered 1 .. kRaceCount (Race001 .. Race012).
inline constexpr int kRaceCount = 12;

// The owner number of an uninhabited planet (races are 1 .. kRaceCount).
inline constexpr int kUninhabitedOwner = 0;

// What a planet is, by the prefix of its name (the text before its first '-').
enum class PlanetKind : std::uint8_t {
  kHomeWorld,      // "HW"
  kDaughterWorld,  // "DW"
  kSuper,          // "S"
  kBig,            // "B"
  kNormal,         // "N"
  kRich,           // "R"
  kTrash,          // "T"
  kUnknown,        // any other prefix, or a name without '-'
};

// The kind of a planet named `name`: "HW-0123-45" is a home world, "S-0100-10" a Super
// planet; a name whose text before its first '-' is none of HW, DW, S, B, N, R, T (or that
// has no '-') is kUnknown.
PlanetKind KindOfName(std::string_view name);

// The name prefix of a kind ("HW" … "T"); "?" for kUnknown.
std::string_view KindPrefix(PlanetKind kind);

// OwnerName and OwnerOfName (report/planet_list.h) name the owners of a map's planets.

// One value per race: element 0 is Race001, element 11 Race012.
using PerRace = std::array<std::int64_t, kRaceCount>;

// One planet of a map, 48 bytes. Its name and report line are kept in the map's text
// (Map::Name, Map::Line), so that a million planets cost one buffer instead of a million
// strings.
struct Planet {
  std::int32_t number = 0;
  PlanetKind kind = PlanetKind::kUnknown;
  std::uint8_t owner = kUninhabitedOwner;  // 1 .. 12, or kUninhabitedOwner
  // Where the name and the report line begin in Map::text (see Map::Name, Map::Line).
  std::uint32_t nameAt = 0, lineAt = 0;
  double x = 0, y = 0;
  double size = 0, resources = 0;
};

// A map: its size and its planets in the order the report lists them (Race001's block …
// Race012's, then the uninhabited block; inside a block in the order of the planet list).
// Texts (names, lines) are Windows-1251 bytes.
struct Map {
  // The side of the square [0, size]²; the "Size:" of the report's header (0 when a report
  // has none).
  double size = 0;
  std::vector<Planet> planets;
  // The names and report lines of the planets, one after the other.
  std::string text;

  // The run's cluster size, for a map made by a run; nullopt for a report read from disk.
  std::optional<double> clusterSize;
  // Per race, the placements that kept no spacing; known only for a map made by a run.
  std::optional<PerRace> unspaced;
  // The "Planets:" count of the report's header; nullopt for a run or a report without one.
  std::optional<std::int64_t> declaredPlanets;
  // Lines that were taken for planet lines but did not read as one (see the readers).
  std::int64_t skippedLines = 0;

  // Appends a planet; its nameAt/lineAt fields are set here, where name and line are put at
  // the end of text. The name is a word of a planet line (no blank, no line end in it), the
  // line has no line end. Throws std::length_error once text would pass 4 GiB.
  void AddPlanet(Planet planet, std::string_view name, std::string_view line);
  // Appends a planet whose name and line are already in text: nameAt and lineAt as given.
  void AddPlanetAt(Planet planet, std::size_t nameAt, std::size_t lineAt);
  // The planet's name: text from nameAt up to the first blank (space, tab), line end (CR,
  // LF) or the end of text.
  std::string_view Name(const Planet& planet) const;
  // The planet's line as the report writes it: Full for a race's planet, Brief for an
  // uninhabited one (as read, for a report read from disk): text from lineAt up to the
  // first line end or the end of text, without the spaces at its end.
  std::string_view Line(const Planet& planet) const;
};

// True when both maps have the same size and the same planets in the same order: number,
// owner, kind, name, line, size, resources, and positions equal to two decimals.
bool SamePlanets(const Map& a, const Map& b);

// The map of a run: its size, its cluster size, and its planet list (each planet's Full line
// and owner, as GenerateMap makes them). unspaced, when given, is the count per race of the
// placements that kept no spacing. Planets are put in report order; each keeps the line the
// report writes for it (Full for a race, Brief for the uninhabited). A planet whose line has
// no name is skipped and counted in skippedLines.
// Throws Cancelled when `stop` asks it to stop.
// The lines are read in pieces on a few threads; the map is the same on any number.
Map MapFromRun(const PlanetList& planets, double size, double clusterSize,
               const std::optional<PerRace>& unspaced = std::nullopt, std::stop_token stop = {});

// MapFromRun line after line on the calling thread, each line read and written again: the
// reference for MapFromRun.
Map MapFromRunPlain(const PlanetList& planets, double size, double clusterSize,
                    const std::optional<PerRace>& unspaced = std::nullopt,
                    std::stop_token stop = {});

}  // namespace quarnel
