/*
 * Builds a turn report as a sequence of lines: the header, the status of players, then a block of
 * planets per owner. WriteReportHeader has to come first, since it empties the report that the
 * other writers append to. Planet blocks have two routes: tagged text lines are searched for the
 * owner's tag, cut there and reformatted into TextLines, while a PlanetList already holds its
 * owners as numbers and is written into PackedLines. Both routes are meant to give the same text,
 * so a change to the head, the trimming or the order in one needs its match in the other.
 */
#include "report/report.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace quarnel {
namespace {

// Strips the space character only; a tab at either end stays part of the line.
std::string_view TrimSpacesView(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The long loops over lines look at the cancel flag every this many lines.
constexpr std::size_t kLinesBetweenCancelChecks = 4096;

// Makes room for `extra` more lines without giving up geometric growth, so that many
// appends to one report stay linear.
void ReserveMore(TextLines& lines, std::size_t extra) {
  // With 100 lines in a full capacity of 100 and 7 more to come, this reserves 200, not 107; an
  // exact reserve would move all lines again at the next block.
  const std::size_t needed = lines.size() + extra;
  if (needed > lines.capacity()) lines.reserve(std::max(needed, lines.capacity() * 2));
}

}  // namespace

void WriteReportHeader(TextLines& report, std::string_view gameName, std::int32_t turn,
                       std::string_view trailer, std::int32_t size, std::int32_t planets,
                       std::int32_t players) {
  report.clear();
  std::string title = "Orbivex ";
  title.append(gameName).append(" FULL Report Turn ").append(std::to_string(turn));
  // The blank is written even for an empty trailer, so the title then ends in a space.
  title.append(" ").append(trailer);
  report.push_back(std::move(title));
  report.emplace_back();
  report.emplace_back("Orbivex version 1.00 - Local kvServer v 1.00");
  report.emplace_back();
  report.push_back("Size: " + std::to_string(size) + " Planets: " + std::to_string(planets) +
                   " Players: " + std::to_string(players));
  report.emplace_back();
}

void WritePlayersStatus(TextLines& report, const TextLines& players) {
  if (players.empty()) return;
  // The title with the vote total comes before the lines, so one pass sums and collects and a
  // second one writes. The pointers refer to strings in players, which therefore must not be the
  // report itself.
  std::vector<const std::string*> valid;
  valid.reserve(players.size());
  double total = 0;
  PlayerFields fields;
  for (const std::string& line : players) {
    if (!ParsePlayerLine(line, &fields)) continue;
    // Votes are counted from the population, not taken from the line's own votes column:
    // populations 1500 and 250 give 1.75.
    total += fields.population * 0.001;
    valid.push_back(&line);
  }
  ReserveMore(report, 3 + valid.size());
  report.push_back("Status of Players (total " + RealToText(total, 2) + " votes)");
  report.emplace_back();
  report.push_back(PlayerColumnsHeader());
  for (const std::string* line : valid) report.push_back(*line);
}

void SelectOwnerLines(const TextLines* planets, TextLines* selected, std::string_view owner) {
  if (planets == nullptr || selected == nullptr) return;
  // Clearing comes before the planets are read, so the two lists must be different objects.
  selected->clear();
  AppendOwnerLines(*planets, owner, selected);
}

void WriteOwnerPlanets(TextLines& report, const TextLines& lines, std::string_view owner,
                       PlanetLineKind kind) {
  if (lines.empty()) return;
  // An upper bound: four head lines and every line, though invalid ones are dropped later. If all
  // are invalid, the head still stands alone.
  ReserveMore(report, 4 + lines.size());
  AppendOwnerHead(report, owner, kind);
  AppendPlanetLines(lines, kind, &report);
}

void AppendOwnerLines(std::span<const std::string> planets, std::string_view owner,
                      TextLines* selected) {
  const std::string tag = OwnerTag(owner);
  for (const std::string& line : planets) {
    if (const auto own = OwnerLine(line, tag)) selected->emplace_back(*own);
  }
}

std::optional<std::string_view> OwnerLine(std::string_view line, std::string_view tag) {
  const std::string_view text = TrimSpacesView(line);
  // The tag includes its closing mark, so the tag of Race001 is not found inside that of Race0011.
  const std::size_t at = text.find(tag);
  if (at == std::string_view::npos) return std::nullopt;
  // A line made of the tag alone gives an empty view rather than nullopt, and AppendOwnerLines
  // adds it as an empty line.
  return TrimSpacesView(text.substr(0, at));
}

void AppendOwnerHead(TextLines& report, std::string_view owner, PlanetLineKind kind) {
  report.emplace_back();
  report.push_back(std::string(owner) + " Planets");
  report.emplace_back();
  report.push_back(PlanetColumnsHeader(kind));
}

void AppendPlanetLines(std::span<const std::string> lines, PlanetLineKind kind, TextLines* out) {
  std::string rewritten;
  for (const std::string& line : lines) {
    // Moving the text out is fine because the next successful rewrite assigns the whole string
    // anew.
    if (RewritePlanetLine(line, kind, &rewritten)) out->push_back(std::move(rewritten));
  }
}

bool RewritePlanetLine(std::string_view line, PlanetLineKind kind, std::string* out) {
  PlanetFields fields;
  if (!ParsePlanetLine(line, &fields)) return false;
  *out = FormatPlanetLine(kind, fields);
  return true;
}

namespace {

bool Cancelled(const std::atomic<bool>* cancel) {
  // Relaxed order is enough as only the flag's own value is used here. A null pointer means the
  // work cannot be cancelled.
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// Appends planet i's line as its block writes it, in the block's kind; nothing when it is no
// valid planet line. (The list's lines are tagged lines cut at their tag: what OwnerLine
// gives of a line that carries its tag once, at its end.)
void AppendPlanet(PackedLines& report, const PlanetList& planets, std::size_t i, PlanetLineKind kind) {
  // SplitOwnerTag takes off just one blank before the tag and none at the front, so the rest is
  // trimmed here as OwnerLine would.
  const std::string_view line = TrimSpacesView(planets.Line(i));
  report.AppendBuilt([&](std::string& out) { return AppendPlanetLineAs(kind, line, &out); });
}

}  // namespace

void AppendOwnerHead(PackedLines& report, std::string_view owner, PlanetLineKind kind) {
  report.push_back("");
  report.push_back(std::string(owner) + " Planets");
  report.push_back("");
  report.push_back(PlanetColumnsHeader(kind));
}

std::array<std::vector<std::size_t>, kRaces> PositionsOfRaces(const PlanetList& planets) {
  std::array<std::vector<std::size_t>, kRaces> positions;
  for (std::size_t i = 0; i < planets.size(); ++i) {
    const int owner = planets.Owner(i);
    // Race 1 goes to element 0. Owner 0 must be skipped, since 0 - 1 would index far outside the
    // array.
    if (owner != PlanetList::kUninhabitedPlanet) positions[static_cast<std::size_t>(owner - 1)].push_back(i);
  }
  return positions;
}

void AppendOwnerBlock(PackedLines& report, const PlanetList& planets,
                      std::span<const std::size_t> positions, std::string_view owner,
                      PlanetLineKind kind, const std::atomic<bool>* cancel) {
  if (positions.empty()) return;
  std::size_t bytes = 0;
  for (std::size_t i : positions) bytes += planets.Line(i).size();
  report.reserve(4 + positions.size(), bytes + owner.size() + 64);
  AppendOwnerHead(report, owner, kind);
  for (std::size_t n = 0; n < positions.size(); ++n) {
    // Checked at n = 0 too, so a flag set beforehand leaves the head without any planet line.
    if (n % kLinesBetweenCancelChecks == 0 && Cancelled(cancel)) return;
    AppendPlanet(report, planets, positions[n], kind);
  }
}

void AppendOwnedLines(PackedLines& lines, const PlanetList& planets, std::size_t begin,
                      std::size_t end, int owner, PlanetLineKind kind,
                      const std::atomic<bool>* cancel) {
  for (std::size_t i = begin; i < end; ++i) {
    // Counts positions looked at, not lines written, so a piece with no planet of this owner still
    // notices a cancel. Measured from begin: a piece starting at 5000 checks at 5000, 9096 and so
    // on.
    if ((i - begin) % kLinesBetweenCancelChecks == 0 && Cancelled(cancel)) return;
    if (planets.Owner(i) == owner) AppendPlanet(lines, planets, i, kind);
  }
}

}  // namespace quarnel
