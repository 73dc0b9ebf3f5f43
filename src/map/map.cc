#include "map/map.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "map/shares.h"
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

PlanetLineKind LineKindOf(int owner) {
  return owner == kUninhabitedOwner ? PlanetLineKind::Brief : PlanetLineKind::Full;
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
  map.AddPlanet(planet, fields.name, FormatPlanetLine(LineKindOf(owner), fields));
  return true;
}

// The report's blocks in order: Race001 … Race012, then the uninhabited.
constexpr int kBlocks = kRaceCount + 1;
int BlockOfOwner(int owner) { return owner == kUninhabitedOwner ? kRaceCount : owner - 1; }

// A line of the planet list and its owner; no owner when the line has no known owner tag.
struct OwnedLine {
  std::optional<int> owner;
  std::string_view line;  // without its tag
};

// A planet-list line read for the map: its owner, its words, whether they are as the report
// writes them, and the bytes it takes in the map's text (its name and its line, each with
// a LF). Not valid when it has no known owner or no name.
struct RunLine {
  bool valid = false;
  int owner = kUninhabitedOwner;
  std::string_view words[kPlanetLineWords];
  int count = 0;
  bool asWritten = false;
  std::size_t textBytes = 0;
};

// The bytes of the line of `kind` made of words already as written.
std::size_t JoinedSize(const RunLine& line, PlanetLineKind kind) {
  const std::span<const int> kept = PlanetWordsOf(kind);
  std::size_t size = kept.size() - 1;
  for (const int i : kept) size += line.words[i].size();
  return size;
}

RunLine ReadRunLine(const OwnedLine& owned) {
  RunLine line;
  if (!owned.owner) return line;
  line.owner = *owned.owner;
  line.count = SplitPlanetWords(owned.line, line.words);
  if (line.count < 4) return line;  // no name
  line.valid = true;
  line.asWritten = PlanetWordsAsWritten(line.words, line.count);
  const PlanetLineKind kind = LineKindOf(line.owner);
  std::size_t lineBytes = 0;
  if (line.asWritten) {
    lineBytes = JoinedSize(line, kind);
  } else {
    PlanetFields fields;
    ParsePlanetLine(owned.line, &fields);
    lineBytes = FormatPlanetLine(kind, fields).size();
  }
  line.textBytes = line.words[3].size() + 1 + lineBytes + 1;
  return line;
}

// A real word as written ("-12.34": at most fifteen digits): its digits make a whole number
// that a double holds exactly, and one division by 100 rounds it to the nearest double, as
// TextToReal does.
double AsWrittenReal(std::string_view word) {
  const bool negative = word.front() == '-';
  std::int64_t hundredths = 0;
  for (const char c : word) {
    if (c >= '0' && c <= '9') hundredths = hundredths * 10 + (c - '0');
  }
  const double v = static_cast<double>(hundredths) / 100;
  return negative ? -v : v;
}

// Writes the planet of a valid line at `planet`, its name and line at text[at …).
void PutRunPlanet(const RunLine& line, std::string_view planetLine, Map& map,
                  std::size_t planet, std::size_t at) {
  const PlanetLineKind kind = LineKindOf(line.owner);
  Planet& p = map.planets[planet];
  char* const text = map.text.data();
  const std::string_view name = line.words[3];
  std::copy(name.begin(), name.end(), text + at);
  text[at + name.size()] = '\n';
  const std::size_t lineAt = at + name.size() + 1;
  char* to = text + lineAt;
  if (line.asWritten) {
    for (const int i : PlanetWordsOf(kind)) {
      if (to != text + lineAt) *to++ = ' ';
      to = std::copy(line.words[i].begin(), line.words[i].end(), to);
    }
    p.number = *ParseInt32(line.words[0]);
    p.x = AsWrittenReal(line.words[1]);
    p.y = AsWrittenReal(line.words[2]);
    p.size = AsWrittenReal(line.words[4]);
    p.resources = AsWrittenReal(line.words[7]);
  } else {
    PlanetFields fields;
    ParsePlanetLine(planetLine, &fields);
    const std::string written = FormatPlanetLine(kind, fields);
    to = std::copy(written.begin(), written.end(), to);
    p.number = fields.number;
    p.x = fields.x;
    p.y = fields.y;
    p.size = fields.size;
    p.resources = fields.resources;
  }
  *to = '\n';
  p.kind = KindOfName(name);
  p.owner = static_cast<std::uint8_t>(line.owner);
  p.nameAt = static_cast<std::uint32_t>(at);
  p.lineAt = static_cast<std::uint32_t>(lineAt);
}

// How many lines a piece of the planet list holds.
constexpr std::size_t kLinesPerPiece = 1 << 15;

// Per piece of the list, per block: how many planets and text bytes it gives.
struct PieceTally {
  std::array<std::size_t, kBlocks> planets{}, bytes{};
  std::int64_t skipped = 0;
};

// The map of any planet list, lineAt(i) giving line i and its owner (an OwnedLine): the lines
// read in pieces on a few threads, once to learn where each planet goes and once to put it
// there.
template <typename LineAt>
Map MapFromLines(std::size_t count, const LineAt& lineAt, double size, double clusterSize,
                 const std::optional<PerRace>& unspaced, const std::stop_token& stop) {
  Map map;
  map.size = size;
  map.clusterSize = clusterSize;
  map.unspaced = unspaced;
  const std::size_t pieces = PieceCountOf(count, kLinesPerPiece);
  const auto pieceLines = [&](std::size_t p, const auto& visit) {
    const std::size_t end = PieceStart(count, pieces, p + 1);
    for (std::size_t i = PieceStart(count, pieces, p); i < end; ++i) {
      if (i % kStopCheckEvery == 0) ThrowIfStopped(stop);
      const OwnedLine owned = lineAt(i);
      visit(ReadRunLine(owned), owned.line);
    }
  };
  std::vector<PieceTally> tally(pieces);
  RunTasks(pieces, [&](std::size_t p) {
    pieceLines(p, [&tally, p](const RunLine& line, std::string_view) {
      if (!line.valid) {
        ++tally[p].skipped;
        return;
      }
      const int block = BlockOfOwner(line.owner);
      ++tally[p].planets[block];
      tally[p].bytes[block] += line.textBytes;
    });
  });
  // Where each piece's planets of each block begin, in the map and in its text: block by
  // block, and piece by piece inside a block.
  std::vector<PieceTally> start(pieces);
  std::size_t planets = 0, bytes = 0;
  for (int block = 0; block < kBlocks; ++block) {
    for (std::size_t p = 0; p < pieces; ++p) {
      start[p].planets[block] = planets;
      start[p].bytes[block] = bytes;
      planets += tally[p].planets[block];
      bytes += tally[p].bytes[block];
    }
  }
  for (const PieceTally& t : tally) map.skippedLines += t.skipped;
  if (bytes > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("the text of a map is limited to 4 GiB");
  }
  map.planets.reserve(planets);
  map.planets.resize(planets);
  map.text.reserve(bytes);
  map.text.resize(bytes);
  RunTasks(pieces, [&](std::size_t p) {
    PieceTally& next = start[p];
    pieceLines(p, [&map, &next](const RunLine& line, std::string_view planetLine) {
      if (!line.valid) return;
      const int block = BlockOfOwner(line.owner);
      PutRunPlanet(line, planetLine, map, next.planets[block]++, next.bytes[block]);
      next.bytes[block] += line.textBytes;
    });
  });
  ThrowIfStopped(stop);
  return map;
}

}  // namespace

Map MapFromRun(const PlanetList& planets, double size, double clusterSize,
               const std::optional<PerRace>& unspaced, std::stop_token stop) {
  const auto lineAt = [&planets](std::size_t i) {
    return OwnedLine{planets.Owner(i), planets.Line(i)};
  };
  return MapFromLines(planets.size(), lineAt, size, clusterSize, unspaced, stop);
}

Map MapFromRunPlain(const PlanetList& planets, double size, double clusterSize,
                    const std::optional<PerRace>& unspaced, std::stop_token stop) {
  static_assert(kUninhabitedOwner == PlanetList::kUninhabitedPlanet && kRaceCount == kRaces);
  Map map;
  map.size = size;
  map.clusterSize = clusterSize;
  map.unspaced = unspaced;
  std::array<std::vector<std::size_t>, kRaceCount + 1> byOwner;
  for (std::size_t i = 0; i < planets.size(); ++i) {
    byOwner[static_cast<std::size_t>(planets.Owner(i))].push_back(i);
  }
  map.planets.reserve(planets.size());
  map.text.reserve(planets.bytes().size());

  // The report lists Race001 … Race012, then the uninhabited.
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
