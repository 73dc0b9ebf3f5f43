#include "map/map.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "report/lines.h"
#include "text/text.h"

namespace quarnel {
namespace {


struct KindPrefixEntry {
  PlanetKind kind;
  std::string_view prefix;
};

constexpr KindPrefixEntry kKindPrefixes[] = {
    {PlanetKind::kHomeWorld, "HW"}, {PlanetKind::kDaughterWorld, "DW"}, {PlanetKind::kSuper, "S"},
    {PlanetKind::kBig, "B"},        {PlanetKind::kNormal, "N"},         {PlanetKind::kRich, "R"},
    {PlanetKind::kTrash, "T"},
};

}  // namespace

PlanetKind KindOfName(std::string_view name) {
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return PlanetKind::kUnknown;
  const std::string_view prefix = name.substr(0, dash);
  for (const KindPrefixEntry& entry : kKindPrefixes) {
    if (entry.prefix == prefix) return entry.kind;
  }
  return PlanetKind::kUnknown;
}

std::string_view KindPrefix(PlanetKind kind) {
  for (const KindPrefixEntry& entry : kKindPrefixes) {
    if (entry.kind == kind) return entry.prefix;
  }
  return "?";
}

void Map::AddPlanet(Planet planet, std::string_view name, std::string_view line) {
  const std::size_t nameAt = text.size();
  text.append(name).append(1, '\n');
  const std::size_t lineAt = text.size();
  text.append(line).append(1, '\n');
  AddPlanetAt(planet, nameAt, lineAt);
}

void Map::AddPlanetAt(Planet planet, std::size_t nameAt, std::size_t lineAt) {
  constexpr std::size_t kLargest = std::numeric_limits<std::uint32_t>::max();
  if (text.size() > kLargest) throw std::length_error("the text of a map is limited to 4 GiB");
  planet.nameAt = static_cast<std::uint32_t>(nameAt);
  planet.lineAt = static_cast<std::uint32_t>(lineAt);
  planets.push_back(planet);
}

std::string_view Map::Name(const Planet& planet) const {
  const std::size_t begin = std::min<std::size_t>(planet.nameAt, text.size());
  std::size_t end = begin;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' &&
         text[end] != '\n') {
    ++end;
  }
  return std::string_view(text).substr(begin, end - begin);
}

std::string_view Map::Line(const Planet& planet) const {
  const std::size_t begin = std::min<std::size_t>(planet.lineAt, text.size());
  std::size_t end = begin;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  while (end > begin && text[end - 1] == ' ') --end;
  return std::string_view(text).substr(begin, end - begin);
}

bool SamePlanets(const Map& a, const Map& b) {
  if (a.size != b.size || a.planets.size() != b.planets.size()) return false;
  for (std::size_t i = 0; i < a.planets.size(); ++i) {
    const Planet& p = a.planets[i];
    const Planet& q = b.planets[i];
    if (p.number != q.number || p.owner != q.owner || p.kind != q.kind || p.size != q.size ||
        p.resources != q.resources || a.Name(p) != b.Name(q) || a.Line(p) != b.Line(q) ||
        RealToText(p.x, 2) != RealToText(q.x, 2) || RealToText(p.y, 2) != RealToText(q.y, 2)) {
      return false;
    }
  }
  return true;
}

namespace {

// How often MapFromRun looks at its stop token.
constexpr std::size_t kStopCheckEvery = 1 << 14;

// Adds the planet of a planet-list line (without its tag); false when it has no name.
bool AddRunPlanet(Map& map, std::string_view line, int owner, PlanetFields& fields) {
  if (!ParsePlanetLine(line, &fields)) return false;
  Planet planet;
  planet.number = fields.number;
  planet.x = fields.x;
  planet.y = fields.y;
  planet.size = fields.size;
  planet.resources = fields.resources;
  planet.kind = KindOfName(fields.name);
  planet.owner = static_cast<std::uint8_t>(owner);
  const PlanetLineKind kind =
      owner == kUninhabitedOwner ? PlanetLineKind::Brief : PlanetLineKind::Full;
  map.AddPlanet(planet, fields.name, FormatPlanetLine(kind, fields));
  return true;
}

}  // namespace

Map MapFromRun(const PlanetList& planets, double size, double clusterSize,
               const std::optional<PerRace>& unspaced, std::stop_token stop) {
  static_assert(kUninhabitedOwner == PlanetList::kUninhabitedPlanet && kRaceCount == kRaces);
  Map map;
  map.size = size;
  map.clusterSize = clusterSize;
  map.unspaced = unspaced;
  // The report lists Race001 … Race012, then the uninhabited.
  std::array<std::vector<std::size_t>, kRaceCount + 1> byOwner;
  for (std::size_t i = 0; i < planets.size(); ++i) {
    byOwner[static_cast<std::size_t>(planets.Owner(i))].push_back(i);
  }
  map.planets.reserve(planets.size());
  map.text.reserve(planets.bytes().size());

  PlanetFields fields;
  std::size_t done = 0;
  for (int block = 1; block <= kRaceCount + 1; ++block) {
    const int owner = block <= kRaceCount ? block : kUninhabitedOwner;
    for (const std::size_t i : byOwner[static_cast<std::size_t>(owner)]) {
      if (++done % kStopCheckEvery == 0) ThrowIfStopped(stop);
      if (!AddRunPlanet(map, planets.Line(i), owner, fields)) ++map.skippedLines;
    }
  }
  ThrowIfStopped(stop);
  return map;
}

}  // namespace quarnel
