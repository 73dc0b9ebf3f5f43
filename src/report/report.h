// Report assembly: the header, the status of players and one block of planets per owner.
#pragma once

#include <cstdint>
#include <string_view>

#include "report/lines.h"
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

}  // namespace quarnel
