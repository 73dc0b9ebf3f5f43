// Report assembly: the header, the status of players and one block of planets per owner.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/lines.h"
#include "report/planet_list.h"
#include "text/packed_lines.h"
#include "text/text.h"

namespace quarnel {

// Empties the report, then appends the six header lines (title, version, sizes, blanks).
void WriteReportHeader(TextLines& report, std::string_view gameName, std::int32_t turn,
                       std::string_view trailer, std::int32_t size, std::int32_t planets,
                       std::int32_t players);

// Appends the status of players: title with the votes of the valid lines, an empty line, the
// column header and every valid line unchanged. Nothing for an empty list.
void WritePlayersStatus(TextLines& report, const TextLines& players);

// Replaces *selected by the planet lines that carry OwnerTag(owner), each cut at its tag and
// trimmed. An absent planet list leaves *selected as it was.
void SelectOwnerLines(const TextLines* planets, TextLines* selected, std::string_view owner);

// Appends the owner's block (empty line, "<owner> Planets", empty line, column header, every
// valid line rewritten in `kind`). Nothing at all for an empty list.
void WriteOwnerPlanets(TextLines& report, const TextLines& lines, std::string_view owner,
                       PlanetLineKind kind);

// The pieces of the two above, for a caller that splits a long list: SelectOwnerLines is
// AppendOwnerLines over the whole planet list into an emptied list, and WriteOwnerPlanets of
// a non-empty list is AppendOwnerHead followed by AppendPlanetLines over the whole list.

// Appends to *selected the lines of `planets` that carry OwnerTag(owner), each cut at its
// tag and trimmed, in order: OwnerLine of each line that has one.
void AppendOwnerLines(std::span<const std::string> planets, std::string_view owner,
                      TextLines* selected);

// The owner's line of a planet line that carries `tag` (an OwnerTag): the line trimmed of
// spaces, cut at the tag's first occurrence and trimmed again; nullopt for a line without
// the tag. A view into `line`.
std::optional<std::string_view> OwnerLine(std::string_view line, std::string_view tag);

// Appends the four lines that open an owner's block: empty, "<owner> Planets", empty, the
// column header of `kind`.
void AppendOwnerHead(TextLines& report, std::string_view owner, PlanetLineKind kind);

// Appends to *out every valid planet line of `lines` rewritten in `kind`, in order: each
// line for which RewritePlanetLine is true.
void AppendPlanetLines(std::span<const std::string> lines, PlanetLineKind kind, TextLines* out);

// The planet line rewritten in `kind` into *out; false, *out left as it was, when the line is
// not a valid planet line (ParsePlanetLine).
bool RewritePlanetLine(std::string_view line, PlanetLineKind kind, std::string* out);

// AppendOwnerHead to a packed report.
void AppendOwnerHead(PackedLines& report, std::string_view owner, PlanetLineKind kind);

// For each race (element 0 for race 1), the positions (from 0, ascending) of its planets in
// the list.
std::array<std::vector<std::size_t>, kRaces> PositionsOfRaces(const PlanetList& planets);

// What SelectOwnerLines of the owner and then WriteOwnerPlanets write of the tagged lines of
// `planets` (PlanetList::Tagged), appended to a packed report, for the owner's planets at
// `positions` (PositionsOfRaces): the block's head, then each line written in `kind`
// (AppendPlanetLineAs). Nothing for no positions. Stops soon, leaving the block incomplete,
// when *cancel becomes true.
void AppendOwnerBlock(PackedLines& report, const PlanetList& planets,
                      std::span<const std::size_t> positions, std::string_view owner,
                      PlanetLineKind kind, const std::atomic<bool>* cancel = nullptr);

// The lines of the block AppendOwnerBlock writes for owner number `owner` after its head,
// for the planets of positions [begin, end) of the list only: a block of the whole list is
// its head and then these lines of consecutive pieces of the list, in order. Stops soon,
// leaving its lines incomplete, when *cancel becomes true.
void AppendOwnedLines(PackedLines& lines, const PlanetList& planets, std::size_t begin,
                      std::size_t end, int owner, PlanetLineKind kind,
                      const std::atomic<bool>* cancel = nullptr);

}  // namespace quarnel
