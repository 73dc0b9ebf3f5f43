// Fuzzes the report assembly: arbitrary player and planet lists through WritePlayersStatus,
// SelectOwnerLines and WriteOwnerPlanets. The blocks must have their title and header lines,
// only the lines their rules let through, and every planet line the field count of its kind.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_model.h"
#include "report/lines.h"
#include "report/report.h"
#include "text/text.h"

namespace {

using namespace quarnel;

// The fields of a line joined by single spaces (an empty field between two of them).
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = line.find(' ', start);
    fields.push_back(line.substr(start, at == line.npos ? line.npos : at - start));
    if (at == line.npos) return fields;
    start = at + 1;
  }
}

// The lines of planets that carry the owner's tag, cut at the tag, spaces trimmed.
TextLines Selected(const TextLines& planets, std::string_view owner) {
  const std::string tag = "<\\" + std::string(owner) + "\\>";
  TextLines out;
  for (const std::string& line : planets) {
    const std::string_view text = fuzz::Trim(line);
    const std::size_t at = text.find(tag);
    if (at != text.npos) out.emplace_back(fuzz::Trim(text.substr(0, at)));
  }
  return out;
}

void CheckPlanetBlock(const TextLines& report, std::size_t from, const TextLines& lines,
                      std::string_view owner, PlanetLineKind kind) {
  const std::string o(owner);
  if (lines.empty()) {
    FUZZ_CHECK(report.size() == from, "owner", owner);
    return;
  }
  std::size_t valid = 0;
  for (const std::string& line : lines) valid += fuzz::Words(Blanks(), line).size() >= 4;
  FUZZ_CHECK(report.size() == from + 4 + valid, "owner", owner);
  FUZZ_CHECK(report[from].empty() && report[from + 1] == o + " Planets" &&
                 report[from + 2].empty() && report[from + 3] == PlanetColumnsHeader(kind),
             "owner", owner, "title", report[from + 1]);
  const std::size_t count = kind == PlanetLineKind::Full ? 13 : 8;
  for (std::size_t i = from + 4; i < report.size(); ++i) {
    const std::vector<std::string_view> fields = Fields(report[i]);
    FUZZ_CHECK(fields.size() == count, "owner", owner, "line", report[i]);
    for (std::size_t k = 0; k < count; ++k) {
      // Only the production word (a text field the line may lack) can be empty.
      const bool may_be_empty = kind == PlanetLineKind::Full && k == 8;
      FUZZ_CHECK(may_be_empty || !fields[k].empty(), "owner", owner, "line", report[i]);
    }
    PlanetFields read;
    FUZZ_CHECK(ParsePlanetLine(report[i], &read), "line", report[i]);
    // A line written with all its words reads back and writes the same again.
    if (kind == PlanetLineKind::Full && !fields[8].empty()) {
      FUZZ_CHECK(FormatPlanetLine(kind, read) == report[i], "line", report[i]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte says how many of the lines that follow (split at LF) are player lines.
  const std::size_t players_count = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  TextLines players, planets;
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t at = rest.find('\n', start);
    const std::string line(rest.substr(start, at == rest.npos ? rest.npos : at - start));
    (players.size() < players_count ? players : planets).push_back(line);
    if (at == rest.npos) break;
    start = at + 1;
  }

  TextLines report;
  WriteReportHeader(report, "Kesmor1", 0, "", 300, static_cast<std::int32_t>(planets.size()), 12);
  FUZZ_CHECK(report.size() == 6, "first", rest);

  WritePlayersStatus(report, players);
  if (players.empty()) {
    FUZZ_CHECK(report.size() == 6, "first", rest);
  } else {
    double total = 0;
    TextLines valid;
    PlayerFields fields;
    for (const std::string& line : players) {
      const std::vector<std::string> w = fuzz::Words(Blanks(), line);
      auto real = [&w](std::size_t i) {
        return i < w.size() && fuzz::IsRealText(w[i]) ? TextToReal(w[i], 0.0) : 0.0;
      };
      if (w.empty() || real(1) < 1.0 || real(2) < 1.0 || real(3) < 1.0 || real(4) < 1.0) continue;
      FUZZ_CHECK(ParsePlayerLine(line, &fields), "line", line);
      total += real(5) * 0.001;
      valid.push_back(line);
    }
    FUZZ_CHECK(report.size() == 9 + valid.size(), "first", rest);
    FUZZ_CHECK(report[6] == "Status of Players (total " + RealToText(total, 2) + " votes)", "title",
               report[6]);
    FUZZ_CHECK(report[7].empty() && report[8] == "N D W S C P I # M V T", "first", rest);
    for (std::size_t i = 0; i < valid.size(); ++i) {
      FUZZ_CHECK(report[9 + i] == valid[i], "line", valid[i], "written", report[9 + i]);
      FUZZ_CHECK(fuzz::Words(Blanks(), report[9 + i]).size() >= 5, "line", report[9 + i]);
    }
  }

  std::vector<std::string> owners;
  for (int race = 1; race <= 12; ++race) owners.push_back("Race" + IntToPadded(race, 3, '0'));
  owners.push_back("Uninhabited");
  // An owner taken from the first tag-like text in the lines, whatever its bytes.
  const std::size_t open = rest.find("<\\");
  if (open != rest.npos) {
    const std::size_t close = rest.find("\\>", open + 2);
    if (close != rest.npos) owners.emplace_back(rest.substr(open + 2, close - open - 2));
  }
  TextLines selected = {"left over"};
  for (const std::string& owner : owners) {
    SelectOwnerLines(&planets, &selected, owner);
    FUZZ_CHECK(selected == Selected(planets, owner), "owner", owner);
    const PlanetLineKind kind =
        owner == "Uninhabited" ? PlanetLineKind::Brief : PlanetLineKind::Full;
    const std::size_t from = report.size();
    WriteOwnerPlanets(report, selected, owner, kind);
    CheckPlanetBlock(report, from, selected, owner, kind);
  }
  const TextLines kept = selected;
  SelectOwnerLines(nullptr, &selected, "Race001");
  FUZZ_CHECK(selected == kept, "first", rest);
  return 0;
}
