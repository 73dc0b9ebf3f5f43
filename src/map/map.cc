#include "map/map.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "report/lines.h"
#include "text/text.h"

namespace quarnel {
namespace {

constexpr std::string_view kUninhabitedName = "Uninhabited";

struct KindPrefixEntry {
  PlanetKind kind;
  std::string_view prefix;
};

constexpr KindPrefixEntry kKindPrefixes[] = {
    {PlanetKind::kHomeWorld, "HW"}, {PlanetKind::kDaughterWorld, "DW"}, {PlanetKind::kSuper, "S"},
    {PlanetKind::kBig, "B"},        {PlanetKind::kNormal, "N"},         {PlanetKind::kRich, "R"},
    {PlanetKind::kTrash, "T"},
};

// The owner tag of a planet-list line: the owner number and where the tag begins; nullopt
// when the line has no tag of a known owner. The tag is the last "<\" … "\>" of the line.
struct TagAt {
  int owner;
  std::size_t at;
};

std::optional<TagAt> FindOwnerTag(std::string_view line) {
  const std::size_t open = line.rfind("<\\");
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = line.find("\\>", open + 2);
  if (close == std::string_view::npos) return std::nullopt;
  const std::optional<int> owner = OwnerOfName(line.substr(open + 2, close - open - 2));
  if (!owner) return std::nullopt;
  return TagAt{*owner, open};
}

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

std::string OwnerName(int owner) {
  if (owner == kUninhabitedOwner) return std::string(kUninhabitedName);
  if (owner < 1 || owner > kRaceCount) return {};
  return "Race" + IntToPadded(owner, 3, '0');
}

std::optional<int> OwnerOfName(std::string_view name) {
  if (name == kUninhabitedName) return kUninhabitedOwner;
  if (name.size() != 7 || name.substr(0, 4) != "Race") return std::nullopt;
  const std::optional<std::int32_t> race = ParseInt32(name.substr(4));
  if (!race || *race < 1 || *race > kRaceCount || name[4] == '+' || name[4] == '-') {
    return std::nullopt;
  }
  return *race;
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

// A run's planet-list line and where its owner tag begins.
struct Tagged {
  std::size_t index;
  std::size_t tagAt;
};

// The lines of each owner in list order (element 0: the uninhabited); the lines without a
// known owner tag are counted in skipped.
std::array<std::vector<Tagged>, kRaceCount + 1> LinesByOwner(
    std::span<const std::string> taggedLines, std::int64_t& skipped) {
  std::array<std::vector<Tagged>, kRaceCount + 1> byOwner;
  for (std::size_t i = 0; i < taggedLines.size(); ++i) {
    const std::optional<TagAt> tag = FindOwnerTag(taggedLines[i]);
    if (!tag) {
      ++skipped;
      continue;
    }
    byOwner[tag->owner].push_back({i, tag->at});
  }
  return byOwner;
}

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

Map MapFromRun(std::span<const std::string> taggedLines, double size, double clusterSize,
               const std::optional<PerRace>& unspaced, std::stop_token stop) {
  Map map;
  map.size = size;
  map.clusterSize = clusterSize;
  map.unspaced = unspaced;
  const auto byOwner = LinesByOwner(taggedLines, map.skippedLines);
  map.planets.reserve(taggedLines.size());
  std::size_t bytes = 0;
  for (const std::string& line : taggedLines) bytes += line.size();
  map.text.reserve(bytes);

  // The report lists Race001 … Race012, then the uninhabited.
  PlanetFields fields;
  std::size_t done = 0;
  for (int block = 1; block <= kRaceCount + 1; ++block) {
    const int owner = block <= kRaceCount ? block : kUninhabitedOwner;
    for (const Tagged& tagged : byOwner[owner]) {
      if (++done % kStopCheckEvery == 0) ThrowIfStopped(stop);
      const std::string_view line =
          std::string_view(taggedLines[tagged.index]).substr(0, tagged.tagAt);
      if (!AddRunPlanet(map, line, owner, fields)) ++map.skippedLines;
    }
  }
  ThrowIfStopped(stop);
  return map;
}

}  // namespace quarnel
