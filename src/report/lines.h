// Planet and player lines: the report's column formats, their headers and their readers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarnel {

enum class PlanetLineKind { Full, Brief };

// The thirteen fields of a planet line, in the order of the Full kind.
struct PlanetFields {
  std::int32_t number = 0;
  double x = 0, y = 0;
  std::string name;
  double size = 0, population = 0, industry = 0, resources = 0;
  std::string production;
  double capital = 0, materials = 0, colonists = 0, l = 0;
};

// The fields of a player line; votes are not stored but computed when the line is written.
struct PlayerFields {
  std::string name;
  double drive = 0, weapons = 0, shields = 0, cargo = 0, population = 0, industry = 0;
  std::int32_t planets = 0;
  double m = 0;
  std::string t;
};

// The planet line of `kind`: fields joined by single spaces, reals with two decimals,
// texts trimmed. Brief writes number, X, Y, name, size, resources, capital, materials.
std::string FormatPlanetLine(PlanetLineKind kind, const PlanetFields& planet);

// Reads the thirteen Full fields of line into *out (missing or bad numbers read as 0).
// Returns true when the line has a fourth word (a name).
bool ParsePlanetLine(std::string_view line, PlanetFields* out);

// What ParsePlanetLine and then FormatPlanetLine(kind) make of line, appended to *out, when
// the line is valid; false, with nothing appended, when it is not. A line whose thirteen
// words are already in the form FormatPlanetLine writes (a number without leading zeros,
// reals with two decimals and at most fifteen digits) has its words copied; any other line
// is read and written again.
bool AppendPlanetLineAs(PlanetLineKind kind, std::string_view line, std::string* out);

// The most words a planet line is read by: the thirteen columns of the Full kind.
inline constexpr int kPlanetLineWords = 13;

// The first kPlanetLineWords words of line as ParsePlanetLine splits it (by spaces and tabs)
// into words[0 .. kPlanetLineWords); returns how many.
int SplitPlanetWords(std::string_view line, std::string_view* words);

// True when the words (count of them, as SplitPlanetWords gives them) are all thirteen and
// already in the form FormatPlanetLine writes: a number without leading zeros, reals with two
// decimals and at most fifteen digits. Then each of them reads back (ParseInt32, TextToReal)
// to the value that is written as that very word, and FormatPlanetLine of what
// ParsePlanetLine reads is the words of the kind (PlanetWordsOf) joined by single spaces.
bool PlanetWordsAsWritten(const std::string_view* words, int count);

// The words each kind writes, as indices into the thirteen words of a Full line.
std::span<const int> PlanetWordsOf(PlanetLineKind kind);

// Reads the number (word 1) and position (words 2 and 3) of a planet line into *x, *y.
// Returns the number; 0 for an empty line or a first word that is not an integer.
std::int32_t ParsePlanetPosition(std::string_view line, double* x, double* y);

// "# X Y N S P I R P $ M C L" for Full, "# X Y N S R $ M" for Brief.
std::string PlanetColumnsHeader(PlanetLineKind kind);

// The eleven-field player line; votes = population * 0.001.
std::string FormatPlayerLine(const PlayerFields& player);

// Reads name, drive … industry, planets and M into *out (t is left empty). Returns true
// when the name is not empty and drive, weapons, shields and cargo are all at least 1.0.
bool ParsePlayerLine(std::string_view line, PlayerFields* out);

// "N D W S C P I # M V T".
std::string PlayerColumnsHeader();

// The owners of planets: twelve races, named "Race001" to "Race012", which are also the
// players; and "Uninhabited" for every planet that no race owns.
inline constexpr int kRaces = 12;
inline constexpr std::string_view kUninhabited = "Uninhabited";

// "Race" + race (1 to 12) in three digits, e.g. "Race007".
std::string RaceName(int race);

// "<\" + owner + "\>", the tag that follows a planet line while it waits in the planet list.
std::string OwnerTag(std::string_view owner);

}  // namespace quarnel
