#include "cli/figures_output.h"

#include <cmath>
#include <cstdio>

#include "analysis/figures_text.h"
#include "cli/messages.h"
#include "text/cp1251.h"
#include "text/text.h"

namespace quarnel::cli {
namespace {

// A number for JSON: its text with the figure's decimals, or null when it is not finite.
std::string JsonNumber(double value, int decimals) {
  return std::isfinite(value) ? RealToText(value, decimals) : "null";
}

std::string JsonNumber(const std::optional<double>& value, int decimals) {
  return value ? JsonNumber(*value, decimals) : "null";
}

// A cell for CSV: quoted when it holds a comma, a quote or a line break.
std::string CsvCell(const std::string& cell) {
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string RaceName(int race) { return race > 0 ? OwnerName(race) : std::string(); }

// The home's planet number, X and Y (as written, two decimals) beside its name: keys and
// texts, empty texts for a race without a home.
struct HomeField {
  std::string_view key;
  std::string text;
};

std::vector<HomeField> HomeFields(const RaceFigures& race, const Map& map) {
  std::vector<HomeField> fields = {{"home_number", ""}, {"home_x", ""}, {"home_y", ""}};
  if (race.home) {
    const Planet& p = map.planets[*race.home];
    fields[0].text = std::to_string(p.number);
    fields[1].text = RealToText(p.x, 2);
    fields[2].text = RealToText(p.y, 2);
  }
  return fields;
}

// A JSON value from a text that is a number, or null when there is none or it is not a
// finite one ("INF", "NAN").
std::string JsonNumberText(const std::string& text) {
  if (text.empty() || text.find_first_of("IN") != std::string::npos) return "null";
  return text;
}

std::string JsonCell(const FigureColumn& column, const RaceFigures& r, const Map& map) {
  switch (column.kind) {
    case FigureColumn::Kind::kRace:
      return JsonString(OwnerName(r.race));
    case FigureColumn::Kind::kHome:
      return r.home ? JsonString(Cp1251ToUtf8(map.Name(map.planets[*r.home]))) : "null";
    case FigureColumn::Kind::kNearestRace:
      return r.nearestHomeRace > 0 ? JsonString(OwnerName(r.nearestHomeRace)) : "null";
    case FigureColumn::Kind::kNearestRivalRace:
      return r.nearestRivalRace > 0 ? JsonString(OwnerName(r.nearestRivalRace)) : "null";
    case FigureColumn::Kind::kFigure:
      break;
  }
  return JsonNumber(FigureValue(r, column.figure), InfoOf(column.figure).decimals);
}

std::string JsonRace(const RaceFigures& r, const Map& map,
                     const std::vector<FigureColumn>& columns) {
  std::string j = "{";
  for (const FigureColumn& column : columns) {
    if (j.size() > 1) j += ", ";
    j += JsonString(column.key) + ": " + JsonCell(column, r, map);
    if (column.kind != FigureColumn::Kind::kHome) continue;
    for (const HomeField& field : HomeFields(r, map)) {
      j += ", " + JsonString(field.key) + ": " + JsonNumberText(field.text);
    }
  }
  return j + "}";
}

std::string JsonSpread(const FigureSpread& s) {
  const int decimals = InfoOf(s.figure).decimals;
  return "{\"figure\": " + JsonString(InfoOf(s.figure).key) +
         ", \"races\": " + std::to_string(s.races) +
         ", \"lowest\": " + JsonNumber(s.lowest, decimals) +
         ", \"lowest_race\": " + JsonString(RaceName(s.lowestRace)) +
         ", \"highest\": " + JsonNumber(s.highest, decimals) +
         ", \"highest_race\": " + JsonString(RaceName(s.highestRace)) +
         ", \"mean\": " + JsonNumber(s.mean, 2) + ", \"spread\": " + JsonNumber(s.spread, decimals) +
         ", \"share\": " + JsonNumber(s.share, 4) + "}";
}

std::string Json(const MapFigures& figures, const Map& map) {
  std::string j = "{\n  \"radius\": " + JsonNumber(figures.radius, 2) +
                  ",\n  \"balance_score\": " + JsonNumber(figures.balanceScore, 2) +
                  ",\n  \"score_by\": " + JsonString(ScoreByKey(figures.scoreBy)) +
                  ",\n  \"races\": [";
  const std::vector<FigureColumn> columns = FigureColumns(figures);
  for (const RaceFigures& r : figures.races) {
    j += r.race == 1 ? "\n    " : ",\n    ";
    j += JsonRace(r, map, columns);
  }
  j += "\n  ],\n  \"spreads\": [";
  for (std::size_t i = 0; i < figures.spreads.size(); ++i) {
    j += i == 0 ? "\n    " : ",\n    ";
    j += JsonSpread(figures.spreads[i]);
  }
  j += "\n  ],\n  \"map\": {";
  bool firstLine = true;
  for (const MapWideLine& line : MapWideLines(figures)) {
    // Given above.
    if (line.key == "radius" || line.key == "balance_score" || line.key == "score_by") continue;
    j += firstLine ? "\n    " : ",\n    ";
    firstLine = false;
    j += JsonString(line.key) + ": " + line.value;
  }
  j += "\n  }\n}\n";
  return j;
}

// The CSV header, or one race's line: the table's columns with the home's number, X and Y
// after its name, then the balance score and what it weighs (the same on every line).
std::string CsvLine(const MapFigures& figures, const Map& map,
                    const std::vector<FigureColumn>& columns, int race) {
  std::vector<std::string> cells;
  for (const FigureColumn& column : columns) {
    std::string cell = race == 0 ? std::string(column.key)
                                 : FigureCellText(figures, map, race, column, false);
    cells.push_back(cell == "—" ? std::string() : cell);
    if (column.kind != FigureColumn::Kind::kHome) continue;
    for (HomeField& field : HomeFields(figures.races[race == 0 ? 0 : race - 1], map)) {
      cells.push_back(race == 0 ? std::string(field.key) : std::move(field.text));
    }
  }
  if (race == 0) {
    cells.insert(cells.end(), {"balance_score", "score_by"});
  } else {
    cells.push_back(figures.balanceScore ? RealToText(*figures.balanceScore, 2) : "");
    cells.emplace_back(ScoreByKey(figures.scoreBy));
  }
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvCell(cells[i]);
  }
  return line + "\n";
}

std::string Csv(const MapFigures& figures, const Map& map) {
  const std::vector<FigureColumn> columns = FigureColumns(figures);
  std::string csv;
  for (int race = 0; race <= kRaceCount; ++race) csv += CsvLine(figures, map, columns, race);
  return csv;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string s = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        s += "\\\"";
        break;
      case '\\':
        s += "\\\\";
        break;
      case '\n':
        s += "\\n";
        break;
      case '\r':
        s += "\\r";
        break;
      case '\t':
        s += "\\t";
        break;
      default:
        if (u < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          s += escaped;
        } else {
          s += c;
        }
    }
  }
  return s + "\"";
}

std::string FormatFigures(const MapFigures& figures, const Map& map, StatsFormat format) {
  switch (format) {
    case StatsFormat::kJson:
      return Json(figures, map);
    case StatsFormat::kCsv:
      return EscapeControls(Csv(figures, map), "\n");
    case StatsFormat::kText:
      break;
  }
  // The names of a report are its own bytes: none may act on the terminal.
  return EscapeControls(FiguresAsText(figures, map), "\t\n");
}

}  // namespace quarnel::cli
