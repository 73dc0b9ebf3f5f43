// The figures as text (UTF-8) for people: the table of the races, the spreads and the
// map-wide counts, shared by the window's table and the command-line program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"

namespace quarnel {

// Follows a value that is the unfair end of its figure (see IsWorst) in marked texts.
inline constexpr std::string_view kWorstMarker = "*";

// A column of the race table: the race, its home's name, the race of the nearest other
// home, the race of the nearest home that is not the partner's, or one figure.
struct FigureColumn {
  enum class Kind { kRace, kHome, kNearestRace, kNearestRivalRace, kFigure };
  Kind kind;
  Figure figure = Figure::kPartnerDistance;  // for kFigure
  // "race", "home", "nearest_home_race", "nearest_rival_race" or the figure's key
  std::string_view key;
  std::string_view title;  // for the user
};

// The race table's columns: race, home, partner distance, nearest home distance and race,
// nearest rival's distance and race, the credited figures, then the figures within R and the
// contested count, and the placements that kept no spacing when the map knows them.
std::vector<FigureColumn> FigureColumns(const MapFigures& figures);

// A cell of the race table: "Race001"; the home's name (converted from Windows-1251);
// a figure with its decimals ("12.50", "3"); "—" where the race has no value. With
// markWorst an unfair value is followed by kWorstMarker.
std::string FigureCellText(const MapFigures& figures, const Map& map, int race,
                           const FigureColumn& column, bool markWorst);

// The race table as rows of cells: the titles, then one row per race (Race001 first).
std::vector<std::vector<std::string>> FigureTableRows(const MapFigures& figures, const Map& map,
                                                      bool markWorst);

// The spreads as rows under the race table's columns: "Меньше всего" and "Больше всего"
// (value and race, "12.50 (Race003)"), "Разброс" (highest − lowest) and "Разброс, % от
// среднего"; the first cell names the row, columns that are no figure stay empty.
std::vector<std::vector<std::string>> SpreadRows(const MapFigures& figures);

// One map-wide count for the user.
struct MapWideLine {
  std::string_view key;    // "planets", "outside_square", …, "balance_score"
  std::string_view title;  // "Планет", …
  std::string value;
};

// The map-wide counts: planets, outside the square, pairs closer than 1, pairs at one
// position, repeated names, the placements that kept no spacing (when known), lines not
// read, the radius R, the balance score ("—" when there is none) and what it weighs.
std::vector<MapWideLine> MapWideLines(const MapFigures& figures);

// "N планет не удалось разместить с нужным интервалом", the noun agreeing with N
// ("1 планету", "3 планеты", "11 планет").
std::string UnspacedMessage(std::int64_t count);

// Rows of cells as text: cells joined by tabs, each row ended by "\n".
std::string TabSeparated(const std::vector<std::vector<std::string>>& rows);

// Everything as tab-separated text: the race table with worst values marked, the spread
// rows, an empty line, then "title<TAB>value" per map-wide count.
std::string FiguresAsText(const MapFigures& figures, const Map& map);

}  // namespace quarnel
