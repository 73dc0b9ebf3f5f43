/*
 * Turns the computed figures of a map into rows of UTF-8 text with Russian labels. FigureColumns
 * decides which columns exist and in what order; the race table and the spread rows are both built
 * from its result, so for the same figures their cells line up. FiguresAsText puts those two
 * tables and the map-wide lines together. No state is kept between calls: everything is derived
 * from the figures and the map passed in.
 */
#include "analysis/figures_text.h"

#include "text/cp1251.h"
#include "text/text.h"

namespace quarnel {
namespace {

constexpr std::string_view kNone = "—";

// The number of decimals comes from the figure's own info, so a race's value and the spread values
// of that figure are written alike.
std::string ValueText(Figure figure, double value) {
  return RealToText(value, InfoOf(figure).decimals);
}

// Race numbers run from 1 to kRaceCount; anything else gives empty text, which leaves "()" after
// the value in a spread row.
std::string RaceText(int race) { return race >= 1 && race <= kRaceCount ? OwnerName(race) : ""; }

}  // namespace

std::vector<FigureColumn> FigureColumns(const MapFigures& figures) {
  using Kind = FigureColumn::Kind;
  std::vector<FigureColumn> columns = {
      {Kind::kRace, {}, "race", "Раса"},
      {Kind::kHome, {}, "home", "Родина"},
  };
  for (const FigureInfo& info : AllFigures()) {
    // Without a spread for the unspaced placements the whole column is dropped, not filled with
    // dashes.
    if (info.figure == Figure::kUnspaced && !SpreadOf(figures, Figure::kUnspaced)) continue;
    columns.push_back({Kind::kFigure, info.figure, info.key, info.title});
    // The race columns are pushed straight after the distance they explain, so their place follows
    // the order of AllFigures.
    if (info.figure == Figure::kNearestHomeDistance) {
      columns.push_back({Kind::kNearestRace, {}, "nearest_home_race", "Чья родина"});
    }
    if (info.figure == Figure::kNearestRivalDistance) {
      columns.push_back({Kind::kNearestRivalRace, {}, "nearest_rival_race", "Чья"});
    }
  }
  return columns;
}

std::string FigureCellText(const MapFigures& figures, const Map& map, int race,
                           const FigureColumn& column, bool markWorst) {
  // Races count from 1 and the array from 0. The index is not checked here, so race must be within
  // 1 to kRaceCount.
  const RaceFigures& r = figures.races[race - 1];
  switch (column.kind) {
    case FigureColumn::Kind::kRace:
      return OwnerName(race);
    case FigureColumn::Kind::kHome:
      // The home is an optional index into map.planets, so it has to be tested before it is
      // dereferenced.
      if (!r.home) return std::string(kNone);
      return Cp1251ToUtf8(map.Name(map.planets[*r.home]));
    case FigureColumn::Kind::kNearestRace:
      return r.nearestHomeRace > 0 ? OwnerName(r.nearestHomeRace) : std::string(kNone);
    case FigureColumn::Kind::kNearestRivalRace:
      return r.nearestRivalRace > 0 ? OwnerName(r.nearestRivalRace) : std::string(kNone);
    case FigureColumn::Kind::kFigure:
      // Only figure columns get past the switch; column.figure is a mere placeholder in the other
      // kinds.
      break;
  }
  const std::optional<double> value = FigureValue(r, column.figure);
  if (!value) return std::string(kNone);
  std::string text = ValueText(column.figure, *value);
  if (markWorst && IsWorst(figures, race, column.figure)) text += kWorstMarker;
  return text;
}

// Row 0 holds the titles, so the row of race N is rows[N].
std::vector<std::vector<std::string>> FigureTableRows(const MapFigures& figures, const Map& map,
                                                      bool markWorst) {
  const std::vector<FigureColumn> columns = FigureColumns(figures);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> titles;
  for (const FigureColumn& c : columns) titles.emplace_back(c.title);
  rows.push_back(std::move(titles));
  for (int race = 1; race <= kRaceCount; ++race) {
    std::vector<std::string> row;
    for (const FigureColumn& c : columns)
      row.push_back(FigureCellText(figures, map, race, c, markWorst));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::vector<std::string>> SpreadRows(const MapFigures& figures) {
  const std::vector<FigureColumn> columns = FigureColumns(figures);
  // Indexed by kind in the loop below, so the order here must match its branches: lowest, highest,
  // spread, share.
  const char* names[] = {"Меньше всего", "Больше всего", "Разброс", "Разброс, % от среднего"};
  std::vector<std::vector<std::string>> rows;
  for (int kind = 0; kind < 4; ++kind) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const FigureColumn& c = columns[i];
      // The kind is tested first because the other columns carry a placeholder figure, whose
      // spread would otherwise show up under them. Null then covers both a non-figure column and a
      // figure without a spread.
      const FigureSpread* s =
          c.kind == FigureColumn::Kind::kFigure ? SpreadOf(figures, c.figure) : nullptr;
      if (i == 0) {
        row.emplace_back(names[kind]);
      } else if (s == nullptr) {
        row.emplace_back();
      } else if (kind == 0) {
        row.push_back(ValueText(c.figure, s->lowest) + " (" + RaceText(s->lowestRace) + ")");
      } else if (kind == 1) {
        row.push_back(ValueText(c.figure, s->highest) + " (" + RaceText(s->highestRace) + ")");
      } else if (kind == 2) {
        row.push_back(ValueText(c.figure, s->spread));
      } else {
        // The share is a fraction of the mean: 0.25 becomes 25 percent, with one decimal.
        row.push_back(s->share ? RealToText(*s->share * 100, 1) : std::string(kNone));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<MapWideLine> MapWideLines(const MapFigures& figures) {
  const MapWideCounts& w = figures.mapWide;
  const auto count = [](std::int64_t n) { return std::to_string(n); };
  std::vector<MapWideLine> lines = {
      {"planets", "Планет", count(w.planets)},
      {"outside_square", "Вне квадрата карты", count(w.outsideSquare)},
      {"close_pairs", "Пар ближе 1", count(w.closePairs)},
      {"same_position_pairs", "Пар в одной точке", count(w.samePositionPairs)},
      {"repeated_names", "Повторяющихся имён", count(w.repeatedNames)},
  };
  // Left out entirely when the count is unknown; a known count of zero still gets its line.
  if (w.unspaced) lines.push_back({"unspaced", "Размещено без интервала", count(*w.unspaced)});
  lines.push_back({"skipped_lines", "Нечитаемых строк", count(w.skippedLines)});
  lines.push_back({"radius", "Радиус R", RealToText(figures.radius, 2)});
  lines.push_back({"balance_score", "Оценка баланса (0 — поровну, меньше — честнее)",
                   figures.balanceScore ? RealToText(*figures.balanceScore, 1)
                                        : std::string(kNone)});
  lines.push_back({"score_by", "Оценка по", std::string(ScoreByTitle(figures.scoreBy))});
  return lines;
}

std::string UnspacedMessage(std::int64_t count) {
  // Despite its name, tens holds the last two digits, which single out the teens. 21 has units 1
  // and tens 21, giving "планету"; 11 stays "планет". 22 gives "планеты", but 112 has tens 12 and
  // so keeps "планет".
  const std::int64_t tens = count % 100, units = count % 10;
  const char* noun = "планет";
  if (units == 1 && tens != 11) {
    noun = "планету";
  } else if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) {
    noun = "планеты";
  }
  return std::to_string(count) + " " + noun + " не удалось разместить с нужным интервалом";
}

std::string TabSeparated(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The tab goes before each cell but the first, so empty cells still hold their column and no
      // row ends in an extra tab.
      if (i > 0) text += '\t';
      text += row[i];
    }
    text += '\n';
  }
  return text;
}

std::string FiguresAsText(const MapFigures& figures, const Map& map) {
  std::string text = TabSeparated(FigureTableRows(figures, map, true));
  text += TabSeparated(SpreadRows(figures));
  text += '\n';
  for (const MapWideLine& line : MapWideLines(figures)) {
    text.append(line.title).append("\t").append(line.value).append("\n");
  }
  return text;
}

}  // namespace quarnel
