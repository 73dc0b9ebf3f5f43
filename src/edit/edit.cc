#include "edit/edit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "mapgen/cluster.h"
#include "report/report.h"

namespace quarnel {
namespace {

constexpr int kFullWords = 13;
constexpr int kBriefWords = 8;
constexpr std::string_view kTitleStart = "Orbivex ";
constexpr std::string_view kTitleMiddle = " FULL Report Turn ";

// ---- Reading ------------------------------------------------------------------------------

// The lines of bytes: CR LF, LF and a lone CR each end one; a last line without an end
// counts too.
TextLines SplitLines(std::string_view bytes) {
  TextLines lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

bool ReadReal(std::string_view word, double* out) {
  *out = TextToReal(word, std::numeric_limits<double>::quiet_NaN());
  return !std::isnan(*out);
}

// The words of a line joined by single spaces equal `header`.
bool IsHeader(std::span<const std::string_view> words, std::string_view header) {
  std::string_view h[kFullWords + 1];
  const int n = SplitWords(Blanks(), header, h, kFullWords + 1);
  return static_cast<std::size_t>(n) == words.size() &&
         std::equal(words.begin(), words.end(), h);
}

// A planet line of the block's columns: exactly its words, an integer number and numbers in
// every numeric column.
std::optional<PlanetFields> ReadPlanetWords(std::span<const std::string_view> w,
                                            PlanetLineKind kind) {
  const bool full = kind == PlanetLineKind::Full;
  if (w.size() != static_cast<std::size_t>(full ? kFullWords : kBriefWords)) return std::nullopt;
  const std::optional<std::int32_t> number = ParseInt32(w[0]);
  if (!number) return std::nullopt;
  PlanetFields f;
  f.number = *number;
  f.name = std::string(w[3]);
  double* full_reals[] = {&f.x, &f.y, nullptr, &f.size, &f.population, &f.industry,
                          &f.resources, nullptr, &f.capital, &f.materials, &f.colonists, &f.l};
  double* brief_reals[] = {&f.x, &f.y, nullptr, &f.size, &f.resources, &f.capital, &f.materials};
  std::span<double*> reals = full ? std::span<double*>(full_reals) : std::span<double*>(brief_reals);
  for (std::size_t i = 0; i < reals.size(); ++i) {
    if (reals[i] && !ReadReal(w[i + 1], reals[i])) return std::nullopt;
  }
  if (full) f.production = std::string(w[8]);
  return f;
}

class EditableParser {
 public:
  EditableReport Parse(std::string_view bytes) && {
    for (const std::string& line : SplitLines(bytes)) ReadLine(line);
    report_.readPlanets = report_.planets.size();
    report_.readTotals = TotalsOf(report_.planets);
    return std::move(report_);
  }

 private:
  enum class Section { kHead, kPlayers, kBlock, kBetween };

  void ReadLine(const std::string& raw) {
    std::string_view words[kFullWords + 1];
    const int n = SplitWords(Blanks(), raw, words, kFullWords + 1);
    const std::span<const std::string_view> w(words, static_cast<std::size_t>(std::min(n, kFullWords + 1)));
    if (n == 2 && words[1] == "Planets") return OpenBlock(words[0]);
    switch (section_) {
      case Section::kHead: return ReadHead(raw, w);
      case Section::kPlayers: return ReadPlayer(raw, w);
      case Section::kBlock: return ReadBlockLine(w);
      case Section::kBetween:
        if (n > 0) ++report_.unreadLines;
        return;
    }
  }

  void ReadHead(const std::string& raw, std::span<const std::string_view> w) {
    if (!w.empty() && w[0] == "Size:" && report_.sizeLine.empty()) {
      report_.sizeLine = raw;
      double size = 0;
      if (w.size() >= 2 && ReadReal(w[1], &size)) report_.size = static_cast<std::int32_t>(size);
      if (w.size() >= 6 && w[4] == "Players:") report_.players = ParseInt32(w[5]).value_or(0);
      return;
    }
    if (!w.empty() && w[0] == "Status" && raw.find("Status of Players") != std::string::npos) {
      section_ = Section::kPlayers;
      return;
    }
    if (report_.sizeLine.empty()) {
      report_.headLines.push_back(raw);
    } else if (!w.empty()) {
      ++report_.unreadLines;
    }
  }

  void ReadPlayer(const std::string& raw, std::span<const std::string_view> w) {
    if (w.empty() || IsHeader(w, PlayerColumnsHeader())) return;
    PlayerFields player;
    if (ParsePlayerLine(raw, &player)) {
      report_.playerLines.push_back(raw);
    } else {
      ++report_.unreadLines;
    }
  }

  void OpenBlock(std::string_view owner) {
    section_ = Section::kBlock;
    owner_ = OwnerOfName(owner);
    kind_ = owner_ == kUninhabitedOwner ? PlanetLineKind::Brief : PlanetLineKind::Full;
    body_ = false;
  }

  void ReadBlockLine(std::span<const std::string_view> w) {
    if (w.empty()) {
      if (body_) section_ = Section::kBetween;
      return;
    }
    body_ = true;
    const bool full = IsHeader(w, PlanetColumnsHeader(PlanetLineKind::Full));
    if (full || IsHeader(w, PlanetColumnsHeader(PlanetLineKind::Brief))) {
      kind_ = full ? PlanetLineKind::Full : PlanetLineKind::Brief;
      return;
    }
    std::optional<PlanetFields> fields;
    if (owner_) fields = ReadPlanetWords(w, kind_);
    if (!fields) {
      ++report_.unreadLines;
      return;
    }
    report_.planets.push_back(EditPlanet{*owner_, std::move(*fields)});
  }

  EditableReport report_;
  Section section_ = Section::kHead;
  std::optional<int> owner_;
  PlanetLineKind kind_ = PlanetLineKind::Full;
  bool body_ = false;
};

// ---- Writing ------------------------------------------------------------------------------

// The player lines, each race's written again from its planets' totals when those differ
// from the totals as read (a line's own drive … cargo, M and T kept).
TextLines PlayerLinesNow(const EditableReport& report) {
  const std::array<RaceTotals, kRaceCount> totals = TotalsOf(report.planets);
  const std::array<RaceTotals, kRaceCount>& read = report.readTotals;
  TextLines lines;
  for (const std::string& line : report.playerLines) {
    PlayerFields player;
    ParsePlayerLine(line, &player);
    const std::optional<int> race = OwnerOfName(player.name);
    if (!race || *race == kUninhabitedOwner) {
      lines.push_back(line);
      continue;
    }
    const RaceTotals& t = totals[static_cast<std::size_t>(*race - 1)];
    if (t == read[static_cast<std::size_t>(*race - 1)]) {
      lines.push_back(line);
      continue;
    }
    player.planets = t.planets;
    player.population = t.population;
    player.industry = t.industry;
    player.t = GetWord(Blanks(), line, 11).value_or(player.name);
    lines.push_back(FormatPlayerLine(player));
  }
  return lines;
}

std::string SizeLine(std::int32_t size, std::size_t planets, std::int32_t players) {
  return "Size: " + std::to_string(size) + " Planets: " + std::to_string(planets) +
         " Players: " + std::to_string(players);
}

// The planets in the order of their numbers (planets of one number in the order read).
std::vector<EditPlanet> InNumberOrder(std::span<const EditPlanet> planets, bool renumber) {
  std::vector<EditPlanet> sorted(planets.begin(), planets.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const EditPlanet& a, const EditPlanet& b) {
    return a.fields.number < b.fields.number;
  });
  if (renumber) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      sorted[i].fields.number = static_cast<std::int32_t>(i + 1);
    }
  }
  return sorted;
}

PlanetLineKind KindOfOwner(int owner) {
  return owner == kUninhabitedOwner ? PlanetLineKind::Brief : PlanetLineKind::Full;
}

// ---- Warnings -----------------------------------------------------------------------------

bool IsWorld(const EditPlanet& p) {
  const PlanetKind kind = KindOfName(p.fields.name);
  return kind == PlanetKind::kHomeWorld || kind == PlanetKind::kDaughterWorld;
}

// Finds the planets closer than their spacing to another planet, in a grid of cells as large
// as the larger spacing: each planet's own and neighbouring cells are searched until the
// first planet too near, so that a crowded cluster costs a few looks per planet, not every
// pair. Lists the first few such pairs.
void FindTooClose(std::span<const EditPlanet> planets, double worldSpacing, double planetSpacing,
                  EditWarnings* out) {
  const double cell = std::max(worldSpacing, planetSpacing);
  auto key = [cell](double v) {
    constexpr double kFar = 0x1p60;
    return static_cast<std::int64_t>(std::clamp(std::floor(v / cell), -kFar, kFar));
  };
  struct Cell {
    std::int64_t x, y;
    std::uint32_t index;
  };
  std::vector<Cell> cells;
  cells.reserve(planets.size());
  for (std::size_t i = 0; i < planets.size(); ++i) {
    cells.push_back({key(planets[i].fields.x), key(planets[i].fields.y), static_cast<std::uint32_t>(i)});
  }
  const auto by_cell = [](const Cell& a, const Cell& b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); };
  std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
    return std::tie(a.x, a.y, a.index) < std::tie(b.x, b.y, b.index);
  });
  auto too_close = [&](std::uint32_t i, std::uint32_t j) {
    const PlanetFields& a = planets[i].fields;
    const PlanetFields& b = planets[j].fields;
    const double spacing = IsWorld(planets[i]) && IsWorld(planets[j]) ? worldSpacing : planetSpacing;
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < spacing * spacing;
  };
  // The planet's own cell first: in a crowded one the first look finds a planet too near.
  constexpr std::int64_t kAround[9][2] = {{0, 0},  {-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                          {0, 1},  {1, -1},  {1, 0},  {1, 1}};
  auto first_too_close = [&](const Cell& c) -> std::optional<std::uint32_t> {
    for (const auto& [dx, dy] : kAround) {
      const Cell probe{c.x + dx, c.y + dy, 0};
      for (auto it = std::lower_bound(cells.begin(), cells.end(), probe, by_cell);
           it != cells.end() && it->x == probe.x && it->y == probe.y; ++it) {
        if (it->index != c.index && too_close(c.index, it->index)) return it->index;
      }
    }
    return std::nullopt;
  };
  for (const Cell& c : cells) {
    const std::optional<std::uint32_t> other = first_too_close(c);
    if (!other) continue;
    ++out->tooClose;
    const std::array<std::int32_t, 2> pair = {
        std::min(planets[c.index].fields.number, planets[*other].fields.number),
        std::max(planets[c.index].fields.number, planets[*other].fields.number)};
    auto& listed = out->tooCloseListed;
    if (listed.size() < EditWarnings::kListed && std::find(listed.begin(), listed.end(), pair) == listed.end()) {
      listed.push_back(pair);
    }
  }
}

}  // namespace

std::array<RaceTotals, kRaceCount> TotalsOf(std::span<const EditPlanet> planets) {
  std::array<RaceTotals, kRaceCount> totals{};
  for (const EditPlanet& p : planets) {
    if (p.owner < 1 || p.owner > kRaceCount) continue;
    RaceTotals& t = totals[static_cast<std::size_t>(p.owner - 1)];
    ++t.planets;
    t.population += p.fields.population;
    t.industry += p.fields.industry;
  }
  return totals;
}

EditableReport ParseEditableReport(std::string_view bytes) {
  return EditableParser().Parse(bytes);
}

TextLines WriteEditableReport(const EditableReport& report, const SaveOptions& options) {
  TextLines lines = report.headLines;
  const bool same_count = report.planets.size() == report.readPlanets;
  lines.push_back(same_count && !report.sizeLine.empty()
                      ? report.sizeLine
                      : SizeLine(report.size, report.planets.size(), report.players));
  lines.emplace_back();
  WritePlayersStatus(lines, PlayerLinesNow(report));
  const std::vector<EditPlanet> sorted = InNumberOrder(report.planets, options.renumber);
  for (int owner = 1; owner <= kRaceCount + 1; ++owner) {
    const int o = owner <= kRaceCount ? owner : kUninhabitedOwner;
    const PlanetLineKind kind = KindOfOwner(o);
    bool head = false;
    for (const EditPlanet& p : sorted) {
      if (p.owner != o) continue;
      if (!head) AppendOwnerHead(lines, OwnerName(o), kind);
      head = true;
      lines.push_back(FormatPlanetLine(kind, p.fields));
    }
  }
  return lines;
}

Map ToMap(const EditableReport& report) {
  Map map;
  map.size = report.size;
  map.declaredPlanets = static_cast<std::int64_t>(report.planets.size());
  map.skippedLines = report.unreadLines;
  map.planets.reserve(report.planets.size());
  const std::vector<EditPlanet> sorted = InNumberOrder(report.planets, false);
  for (int owner = 1; owner <= kRaceCount + 1; ++owner) {
    const int o = owner <= kRaceCount ? owner : kUninhabitedOwner;
    for (const EditPlanet& p : sorted) {
      if (p.owner != o) continue;
      Planet planet;
      planet.number = p.fields.number;
      planet.x = p.fields.x;
      planet.y = p.fields.y;
      planet.size = p.fields.size;
      planet.resources = p.fields.resources;
      planet.kind = KindOfName(p.fields.name);
      planet.owner = static_cast<std::uint8_t>(o);
      map.AddPlanet(planet, p.fields.name, FormatPlanetLine(KindOfOwner(o), p.fields));
    }
  }
  return map;
}

std::string EditedReportPath(std::string_view reportPath) {
  std::string stem(reportPath);
  if (stem.ends_with(".rep")) stem.resize(stem.size() - 4);
  return stem + "-edited.rep";
}

std::vector<std::size_t> PlanetsInBox(const EditableReport& report, double x0, double y0,
                                      double x1, double y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  std::vector<std::size_t> inside;
  for (std::size_t i = 0; i < report.planets.size(); ++i) {
    const PlanetFields& f = report.planets[i].fields;
    if (f.x >= x0 && f.x <= x1 && f.y >= y0 && f.y <= y1) inside.push_back(i);
  }
  return inside;
}

std::string ReportGameName(const EditableReport& report) {
  if (report.headLines.empty()) return {};
  const std::string_view title = report.headLines.front();
  if (!title.starts_with(kTitleStart)) return {};
  const std::size_t middle = title.rfind(kTitleMiddle);
  if (middle == std::string_view::npos || middle < kTitleStart.size()) return {};
  return std::string(title.substr(kTitleStart.size(), middle - kTitleStart.size()));
}

EditWarnings CheckMap(const EditableReport& report, double clusterSize) {
  EditWarnings w;
  const double spacing = clusterSize / 5;
  FindTooClose(report.planets, std::max(spacing, 10.0), std::max(spacing, 5.0), &w);
  std::unordered_map<std::string_view, int> names;
  std::array<bool, kRaceCount> housed{};
  for (const EditPlanet& p : report.planets) {
    const PlanetFields& f = p.fields;
    if (!(f.x >= 0 && f.x <= report.size && f.y >= 0 && f.y <= report.size)) {
      ++w.offMap;
      if (w.offMapListed.size() < EditWarnings::kListed) w.offMapListed.push_back(f.number);
    }
    if (++names[f.name] == 2) {
      ++w.repeatedNames;
      if (w.repeatedNamesListed.size() < EditWarnings::kListed) w.repeatedNamesListed.push_back(f.name);
    }
    if (p.owner >= 1 && p.owner <= kRaceCount && IsWorld(p)) housed[static_cast<std::size_t>(p.owner - 1)] = true;
  }
  for (int race = 1; race <= kRaceCount; ++race) {
    if (!housed[static_cast<std::size_t>(race - 1)]) w.racesWithoutHome.push_back(race);
  }
  return w;
}

namespace {

std::string JoinNumbers(std::span<const std::int32_t> numbers) {
  std::string text;
  for (std::int32_t n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

std::string More(std::int64_t total, std::size_t listed) {
  return total > static_cast<std::int64_t>(listed)
             ? " and " + std::to_string(total - static_cast<std::int64_t>(listed)) + " more"
             : std::string();
}

}  // namespace

std::vector<std::string> WarningTexts(const EditWarnings& w) {
  std::vector<std::string> lines;
  if (w.tooClose > 0) {
    std::string pairs;
    for (const auto& [a, b] : w.tooCloseListed) {
      pairs += (pairs.empty() ? "" : ", ") + std::to_string(a) + "-" + std::to_string(b);
    }
    lines.push_back(std::to_string(w.tooClose) + " planets closer than their spacing to another: " +
                    pairs + More(w.tooClose, w.tooCloseListed.size()));
  }
  if (w.offMap > 0) {
    lines.push_back(std::to_string(w.offMap) + " planets off the map square: " +
                    JoinNumbers(w.offMapListed) + More(w.offMap, w.offMapListed.size()));
  }
  if (w.repeatedNames > 0) {
    std::string names;
    for (const std::string& name : w.repeatedNamesListed) names += (names.empty() ? "" : ", ") + name;
    lines.push_back(std::to_string(w.repeatedNames) + " names borne by more than one planet: " +
                    names + More(w.repeatedNames, w.repeatedNamesListed.size()));
  }
  for (int race : w.racesWithoutHome) lines.push_back(RaceName(race) + " has no home world");
  return lines;
}

// ---- The editor ---------------------------------------------------------------------------

namespace {

// A position as the report writes it: to two decimals.
double ToHundredths(double v) {
  const double r = std::round(v * 100) / 100;
  return std::isfinite(r) ? r : v;
}

void RequireFinite(double v, std::string_view what) {
  if (!std::isfinite(v)) throw EditError(std::string(what) + " must be a finite number");
}

void RequireOwner(int owner) {
  if (owner < kUninhabitedOwner || owner > kRaceCount) {
    throw EditError("unknown owner " + std::to_string(owner));
  }
}

void RequireName(std::string_view name) {
  if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) {
    throw EditError("a planet name is one word without blanks");
  }
}

struct KindValues {
  PlanetKind kind;
  double sizeLo, sizeHi, resourcesLo, resourcesHi;
};

// The ranges the clusters draw the uninhabited kinds' size and resources from.
constexpr KindValues kUninhabitedKinds[] = {
    {PlanetKind::kSuper, 1500, 2500, 0.1, 3},  {PlanetKind::kBig, 1000, 2000, 1, 10},
    {PlanetKind::kNormal, 1, 1000, 1, 10},     {PlanetKind::kRich, 1, 500, 5, 25},
    {PlanetKind::kTrash, 0, 10, 0.1, 1},
};

// The fields of a new planet: the world constants for a world, drawn or given values for an
// uninhabited kind; the name drawn last.
PlanetFields NewFields(const NewPlanet& planet, RandomSource& random) {
  PlanetFields f;
  f.x = ToHundredths(planet.x);
  f.y = ToHundredths(planet.y);
  f.production = std::string(PlanetProduction);
  if (planet.kind == PlanetKind::kHomeWorld || planet.kind == PlanetKind::kDaughterWorld) {
    if (planet.owner == kUninhabitedOwner) throw EditError("a world needs a race as its owner");
    const bool home = planet.kind == PlanetKind::kHomeWorld;
    f.size = planet.size.value_or(home ? HomeWorldSize : DaughterWorldSize);
    f.population = home ? HomeWorldPopulation : DaughterWorldPopulation;
    f.industry = home ? HomeWorldIndustry : DaughterWorldIndustry;
    f.resources = planet.resources.value_or(home ? HomeWorldResources : DaughterWorldResources);
    f.l = 0.75 * f.industry + 0.25 * f.population;
  } else {
    const KindValues* values = nullptr;
    for (const KindValues& k : kUninhabitedKinds) {
      if (k.kind == planet.kind) values = &k;
    }
    if (!values) throw EditError("unknown planet kind");
    f.size = planet.size ? *planet.size : RandomReal(random, values->sizeLo, values->sizeHi);
    f.resources = planet.resources ? *planet.resources
                                   : RandomReal(random, values->resourcesLo, values->resourcesHi);
  }
  f.name = planet.name ? *planet.name : MakePlanetName(random, KindPrefix(planet.kind));
  return f;
}

}  // namespace

MapEditor::MapEditor(EditableReport report) : current_(std::move(report)) {
  slots_.assign(current_.planets.begin(), current_.planets.end());
  liveSlots_.resize(slots_.size());
  std::iota(liveSlots_.begin(), liveSlots_.end(), std::size_t{0});
}

std::optional<std::size_t> MapEditor::Find(std::int32_t number) const {
  for (std::size_t i = 0; i < current_.planets.size(); ++i) {
    if (current_.planets[i].fields.number == number) return i;
  }
  return std::nullopt;
}

std::size_t MapEditor::SlotOf(std::int32_t number) const {
  const std::optional<std::size_t> at = Find(number);
  if (!at) throw EditError("no planet number " + std::to_string(number));
  return liveSlots_[*at];
}

// The slots of the planets of these numbers, in their order: for many numbers in one pass
// over the map (a box of a thousand planets of a million is not a thousand searches).
std::vector<std::size_t> MapEditor::SlotsOf(std::span<const std::int32_t> numbers) const {
  constexpr std::size_t kOneByOne = 16;
  std::vector<std::size_t> slots;
  if (numbers.size() <= kOneByOne) {
    for (std::int32_t number : numbers) slots.push_back(SlotOf(number));
    return slots;
  }
  std::unordered_map<std::int32_t, std::size_t> at;
  for (std::int32_t number : numbers) at.emplace(number, kNoSlot);
  for (std::size_t i = 0; i < current_.planets.size(); ++i) {
    const auto found = at.find(current_.planets[i].fields.number);
    if (found != at.end() && found->second == kNoSlot) found->second = liveSlots_[i];
  }
  for (std::int32_t number : numbers) {
    const std::size_t slot = at.at(number);
    if (slot == kNoSlot) throw EditError("no planet number " + std::to_string(number));
    slots.push_back(slot);
  }
  return slots;
}

// The planet of `slot` as the edit leaves it, taken into the edit on first use.
EditPlanet& MapEditor::Changed(Edit& edit, std::size_t slot) {
  for (Change& c : edit.changes) {
    if (c.slot == slot) return *c.after;
  }
  edit.changes.push_back({slot, slots_[slot], slots_[slot]});
  return *edit.changes.back().after;
}

void MapEditor::Commit(Edit edit) {
  edit.id = ++lastId_;
  Apply(edit, true);
  undo_.push_back(std::move(edit));
  redo_.clear();
}

bool MapEditor::Undo() {
  if (undo_.empty()) return false;
  Apply(undo_.back(), false);
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  return true;
}

bool MapEditor::Redo() {
  if (redo_.empty()) return false;
  Apply(redo_.back(), true);
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  return true;
}

// Sets each changed slot and keeps current_.planets, the live slots in slot order, in step:
// planet by planet for a few changes, in one pass over the map for many (deleting a box of
// planets from a large map moves the rest once, not once per planet).
void MapEditor::Apply(const Edit& edit, bool forward) {
  const std::vector<Change>& changes = edit.changes;
  constexpr std::size_t kOneByOne = 16;
  for (std::size_t k = 0; k < changes.size(); ++k) {
    const Change& c = forward ? changes[k] : changes[changes.size() - 1 - k];
    const std::optional<EditPlanet>& value = forward ? c.after : c.before;
    if (c.slot >= slots_.size()) slots_.resize(c.slot + 1);
    slots_[c.slot] = value;
    if (changes.size() <= kOneByOne) Place(c.slot);
  }
  if (changes.size() > kOneByOne) Rebuild();
}

void MapEditor::Place(std::size_t slot) {
  const std::optional<EditPlanet>& value = slots_[slot];
  const auto pos = std::lower_bound(liveSlots_.begin(), liveSlots_.end(), slot);
  const auto at = static_cast<std::ptrdiff_t>(pos - liveSlots_.begin());
  const bool live = pos != liveSlots_.end() && *pos == slot;
  if (value && live) {
    current_.planets[static_cast<std::size_t>(at)] = *value;
  } else if (value) {
    liveSlots_.insert(pos, slot);
    current_.planets.insert(current_.planets.begin() + at, *value);
  } else if (live) {
    liveSlots_.erase(pos);
    current_.planets.erase(current_.planets.begin() + at);
  }
}

void MapEditor::Rebuild() {
  liveSlots_.clear();
  current_.planets.clear();
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    if (!slots_[slot]) continue;
    liveSlots_.push_back(slot);
    current_.planets.push_back(*slots_[slot]);
  }
}

void MapEditor::Move(std::int32_t number, double x, double y) {
  const PlanetMove move{number, x, y};
  MoveMany(std::span(&move, 1));
}

void MapEditor::MoveMany(std::span<const PlanetMove> moves) {
  std::vector<std::int32_t> numbers;
  for (const PlanetMove& m : moves) {
    RequireFinite(m.x, "X");
    RequireFinite(m.y, "Y");
    numbers.push_back(m.number);
  }
  const std::vector<std::size_t> slots = SlotsOf(numbers);
  Edit edit;
  std::unordered_map<std::size_t, std::size_t> changeOf;  // a planet moved twice: its last place
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const auto [at, added] = changeOf.emplace(slots[i], edit.changes.size());
    if (added) edit.changes.push_back({slots[i], slots_[slots[i]], slots_[slots[i]]});
    PlanetFields& f = edit.changes[at->second].after->fields;
    f.x = ToHundredths(moves[i].x);
    f.y = ToHundredths(moves[i].y);
  }
  Commit(std::move(edit));
}

void MapEditor::Delete(std::int32_t number) { DeleteMany(std::span(&number, 1)); }

void MapEditor::DeleteMany(std::span<const std::int32_t> numbers) {
  const std::vector<std::size_t> slots = SlotsOf(numbers);
  std::unordered_map<std::size_t, std::int32_t> seen;
  Edit edit;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!seen.emplace(slots[i], numbers[i]).second) {
      throw EditError("planet " + std::to_string(numbers[i]) + " named twice");
    }
    edit.changes.push_back({slots[i], slots_[slots[i]], std::nullopt});
  }
  Commit(std::move(edit));
}

std::int32_t MapEditor::Add(const NewPlanet& planet, RandomSource& random) {
  RequireFinite(planet.x, "X");
  RequireFinite(planet.y, "Y");
  RequireOwner(planet.owner);
  if (planet.name) RequireName(*planet.name);
  std::int32_t largest = 0;
  for (const EditPlanet& p : current_.planets) largest = std::max(largest, p.fields.number);
  if (largest == std::numeric_limits<std::int32_t>::max()) throw EditError("no free planet number");
  EditPlanet added{planet.owner, NewFields(planet, random)};
  added.fields.number = largest + 1;
  Edit edit;
  edit.changes.push_back(Change{slots_.size(), std::nullopt, std::move(added)});
  Commit(std::move(edit));
  return largest + 1;
}

void MapEditor::SetOwner(std::int32_t number, int owner) {
  RequireOwner(owner);
  Edit edit;
  EditPlanet& p = Changed(edit, SlotOf(number));
  p.owner = owner;
  if (owner != kUninhabitedOwner && p.fields.production.empty()) {
    p.fields.production = std::string(PlanetProduction);
  }
  Commit(std::move(edit));
}

void MapEditor::SetSize(std::int32_t number, double size) {
  RequireFinite(size, "the size");
  Edit edit;
  Changed(edit, SlotOf(number)).fields.size = size;
  Commit(std::move(edit));
}

void MapEditor::SetResources(std::int32_t number, double resources) {
  RequireFinite(resources, "the resources");
  Edit edit;
  Changed(edit, SlotOf(number)).fields.resources = resources;
  Commit(std::move(edit));
}

void MapEditor::SetName(std::int32_t number, std::string_view name) {
  RequireName(name);
  Edit edit;
  Changed(edit, SlotOf(number)).fields.name = std::string(name);
  Commit(std::move(edit));
}

}  // namespace quarnel
