// The fairness figures of a map as quarnel-cli prints them: text as the window's table shows
// them, JSON or CSV for scripts.
#pragma once

#include <string>

#include "analysis/analysis.h"
#include "cli/options.h"
#include "map/map.h"

namespace quarnel::cli {

// The figures in the format asked for (UTF-8):
// - text: the window's table (tab-separated, unfair values marked "*"), the spreads, then the
//   map-wide counts;
// - json: one object {"radius", "balance_score", "races": [...], "spreads": [...],
//   "map": {...}}, keys as the figures name them; a value a race does not have is null;
// - csv: a header of the table's column keys, then one line per race (no marks; a value a
//   race does not have is empty).
// In text and csv the control characters of names are escaped (EscapeControls), as json
// escapes them.
std::string FormatFigures(const MapFigures& figures, const Map& map, StatsFormat format);

// text as a JSON string literal (quotes, backslashes and control characters escaped).
std::string JsonString(std::string_view text);

}  // namespace quarnel::cli
