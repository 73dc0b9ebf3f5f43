#include "map/report_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "files/files.h"
#include "map/shares.h"
#include "report/lines.h"
#include "text/text.h"

namespace quarnel {
namespace {

constexpr int kFullWords = 13;
constexpr int kBriefWords = 8;
constexpr int kMostWords = kFullWords + 1;  // enough to tell a line of more words
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
// The shortest planet line with its line end: "1 2 3 N 5 6 7 8" and a LF.
constexpr std::size_t kShortestPlanetLine = 16;
// How many lines are read between two looks at the stop token.
constexpr std::size_t kStopCheckEvery = 1 << 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words of a line split by blanks (space, tab), at most kMostWords, as SplitWords with
// Blanks() gives them; returns how many.
int SplitLine(std::string_view line, std::string_view* words) {
  int n = 0;
  std::size_t i = 0;
  const std::size_t size = line.size();
  while (n < kMostWords) {
    while (i < size && IsBlank(line[i])) ++i;
    if (i == size) break;
    const std::size_t start = i;
    while (i < size && !IsBlank(line[i])) ++i;
    words[n++] = line.substr(start, i - start);
  }
  return n;
}

// A number as TextToReal reads it. The usual form of a report (a sign, up to 15 digits, up
// to two decimals) is read here: its digits make a whole number that a double holds
// exactly, and one division by 10 or 100 rounds it to the nearest double, as TextToReal
// does. Any other text goes to TextToReal.
bool ReadReal(std::string_view word, double* out) {
  constexpr int kMostDigits = 15;
  std::size_t i = word.empty() || (word[0] != '-' && word[0] != '+') ? 0 : 1;
  const bool negative = i == 1 && word[0] == '-';
  std::int64_t digits = 0;
  int whole = 0, decimals = -1;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    if (c >= '0' && c <= '9') {
      if (whole + std::max(decimals, 0) < kMostDigits) digits = digits * 10 + (c - '0');
      if (decimals >= 0) {
        ++decimals;
      } else {
        ++whole;
      }
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      break;
    }
  }
  if (i == word.size() && whole >= 1 && whole + std::max(decimals, 0) <= kMostDigits &&
      decimals != 0 && decimals <= 2) {
    constexpr double kScale[] = {1, 10, 100};
    const double v = static_cast<double>(digits) / kScale[std::max(decimals, 0)];
    *out = negative ? -v : v;
    return true;
  }
  *out = TextToReal(word, kNotANumber);
  return !std::isnan(*out);
}

// The planet of a line of n words read by the columns of `kind` (its owner left unset), with
// nameAt and lineAt its name's and its line's places in text; false when the line is no
// planet of that kind. The line is kept trimmed of spaces at both ends (Map::Line leaves out
// those at its end).
bool ReadPlanetAs(PlanetLineKind kind, std::string_view raw, const std::string_view* words,
                  int n, const char* text, Planet* planet) {
  const bool full = kind == PlanetLineKind::Full;
  if (n != (full ? kFullWords : kBriefWords)) return false;
  const std::optional<std::int32_t> number = ParseInt32(words[0]);
  if (!number) return false;
  planet->number = *number;
  if (!ReadReal(words[1], &planet->x) || !ReadReal(words[2], &planet->y) ||
      !ReadReal(words[4], &planet->size) || !ReadReal(words[full ? 7 : 5], &planet->resources)) {
    return false;
  }
  planet->kind = KindOfName(words[3]);
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  planet->nameAt = static_cast<std::uint32_t>(words[3].data() - text);
  planet->lineAt = static_cast<std::uint32_t>(raw.data() - text);
  return true;
}

// The position of c in text from `from` on; text.size() when there is none.
std::size_t Find(std::string_view text, std::size_t from, char c) {
  if (from >= text.size()) return text.size();
  const void* at = std::memchr(text.data() + from, c, text.size() - from);
  return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : text.size();
}

// Calls visit(line) for each line of all[begin, end) (begin at the start of a line; CR LF,
// LF and CR each end one, the last may end without any), looking at `stop` now and then.
template <typename Visit>
void ForEachLine(std::string_view all, std::size_t begin, std::size_t end,
                 const std::stop_token& stop, const Visit& visit) {
  const std::string_view text = all.substr(0, end);
  std::size_t start = begin, lines = 0, lf = Find(text, begin, '\n');
  while (start < text.size()) {
    if (++lines % kStopCheckEvery == 0) ThrowIfStopped(stop);
    // The next LF is looked for again only once it is passed, so that a file of CR line
    // ends costs one scan.
    if (lf < start) lf = Find(text, start, '\n');
    const std::size_t cr = Find(text.substr(0, lf), start, '\r');
    const std::size_t lineEnd = std::min(cr, lf);
    visit(text.substr(start, lineEnd - start));
    start = lineEnd + (lineEnd == cr && cr + 1 == lf ? 2 : 1);
  }
}

// The block being read: its owner (nullopt for an owner the map has no place for), the
// columns of its lines and whether its header or first planet line has been seen.
struct Block {
  std::optional<int> owner;
  PlanetLineKind kind = PlanetLineKind::Full;
  bool body = false;
};

// A column header's words.
struct Header {
  explicit Header(PlanetLineKind kind) : text(PlanetColumnsHeader(kind)) {
    count = SplitLine(text, words);
  }
  bool Is(const std::string_view* line, int n) const {
    if (n != count) return false;
    for (int i = 0; i < n; ++i) {
      if (line[i] != words[i]) return false;
    }
    return true;
  }
  std::string text;
  std::string_view words[kMostWords];
  int count = 0;
};

class ReportParser {
 public:
  ReportParser(std::string bytes, std::stop_token stop) : stop_(std::move(stop)) {
    map_.text = std::move(bytes);
    // Room for every planet at once: each takes a line of at least 16 bytes.
    map_.planets.reserve(map_.text.size() / kShortestPlanetLine + 1);
  }

  Map Parse() && {
    const std::string_view all = map_.text;
    ForEachLine(all, 0, all.size(), stop_, [this](std::string_view line) { ReadLine(line); });
    ThrowIfStopped(stop_);
    return std::move(map_);
  }

 private:

  void ReadLine(std::string_view raw) {
    std::string_view words[kMostWords];
    const int n = SplitLine(raw, words);
    if (n == 0) {
      if (block_ && block_->body) block_.reset();
      return;
    }
    if (n == 2 && words[1] == "Planets") {
      block_ = Block{OwnerOfName(words[0])};
      if (block_->owner == kUninhabitedOwner) block_->kind = PlanetLineKind::Brief;
      return;
    }
    if (!block_) {
      if (!sizeSeen_ && words[0] == "Size:") ReadSizeLine(words, n);
      return;
    }
    if (fullHeader_.Is(words, n) || briefHeader_.Is(words, n)) {
      block_->kind = n == kFullWords ? PlanetLineKind::Full : PlanetLineKind::Brief;
      block_->body = true;
      return;
    }
    block_->body = true;
    if (!block_->owner || !ReadPlanet(raw, words, n)) ++map_.skippedLines;
  }

  void ReadSizeLine(const std::string_view* words, int n) {
    sizeSeen_ = true;
    double size = 0;
    if (n >= 2 && ReadReal(words[1], &size)) map_.size = size;
    if (n >= 4 && words[2] == "Planets:") {
      if (const std::optional<std::int32_t> planets = ParseInt32(words[3])) {
        map_.declaredPlanets = *planets;
      }
    }
  }

  bool ReadPlanet(std::string_view raw, const std::string_view* words, int n) {
    Planet planet;
    if (!ReadPlanetAs(block_->kind, raw, words, n, map_.text.data(), &planet)) return false;
    planet.owner = static_cast<std::uint8_t>(*block_->owner);
    map_.AddPlanetAt(planet, planet.nameAt, planet.lineAt);
    return true;
  }

  std::stop_token stop_;
  Map map_;
  std::optional<Block> block_;
  bool sizeSeen_ = false;
  const Header fullHeader_{PlanetLineKind::Full}, briefHeader_{PlanetLineKind::Brief};
};

// What a line is, whatever block it stands in.
enum class LineClass { kEmpty, kTitle, kSize, kHeader, kOther };

LineClass ClassOf(const std::string_view* words, int n, const Header& full, const Header& brief) {
  if (n == 0) return LineClass::kEmpty;
  if (n == 2 && words[1] == "Planets") return LineClass::kTitle;
  if (words[0] == "Size:") return LineClass::kSize;
  if (full.Is(words, n) || brief.Is(words, n)) return LineClass::kHeader;
  return LineClass::kOther;
}

// One step of a piece of the report, for following its blocks: a block's title, a column
// header, empty lines, the size line, or a run of other lines with how many of them read as
// a planet of each kind.
struct Item {
  LineClass what = LineClass::kOther;
  std::optional<int> owner;                     // a title's
  PlanetLineKind columns = PlanetLineKind::Full;  // a header's
  std::optional<double> size;                   // a size line's
  std::optional<std::int32_t> declared;         // a size line's "Planets:"
  std::int64_t lines = 0, full = 0, brief = 0;  // a run's
  // A run inside a block of a known owner: that owner and the columns its planets have.
  std::optional<int> keepOwner;
  PlanetLineKind keepColumns = PlanetLineKind::Full;
};

// The report in pieces that begin at the start of a line, read on a few threads: each piece's
// items and the planets its lines give in either columns first, then the blocks followed
// through the items on one thread, and the planets the blocks keep put in the map in order,
// each piece's let go of once taken. An odd report of many short blocks or empty lines, whose
// items would take more room than a small share of its bytes, is read line after line.
class PieceReader {
 public:
  PieceReader(std::string& bytes, std::size_t pieceBytes, std::stop_token stop)
      : bytes_(bytes), all_(bytes), stop_(std::move(stop)) {
    const std::size_t pieces = PieceCountOf(all_.size(), pieceBytes);
    starts_.push_back(0);
    for (std::size_t p = 1; p < pieces; ++p) {
      starts_.push_back(std::max(starts_.back(), LineStartFrom(PieceStart(all_.size(), pieces, p))));
    }
    starts_.push_back(all_.size());
    mostItems_ = pieceBytes / kBytesPerItem + kFewItems;
  }

  // The map, or nullopt for a report to be read line after line.
  std::optional<Map> Read() {
    const std::size_t pieces = starts_.size() - 1;
    items_.resize(pieces);
    candidates_.resize(pieces);
    std::vector<char> tooMany(pieces, 0);
    RunTasks(pieces, [&](std::size_t p) { tooMany[p] = !FindItems(p); });
    if (std::find(tooMany.begin(), tooMany.end(), 1) != tooMany.end()) return std::nullopt;
    Map map;
    map.planets.reserve(FollowBlocks(map));
    for (std::size_t p = 0; p < pieces; ++p) {
      ThrowIfStopped(stop_);
      TakePlanets(p, map);
    }
    ThrowIfStopped(stop_);
    map.text = std::move(bytes_);
    return map;
  }

 private:
  // Items take at most one for each kBytesPerItem bytes of a piece, and kFewItems more.
  static constexpr std::size_t kBytesPerItem = 1024;
  static constexpr std::size_t kFewItems = 256;

  // The start of the first line that begins after `at`: past the first line end from there.
  std::size_t LineStartFrom(std::size_t at) const {
    for (std::size_t i = at; i < all_.size(); ++i) {
      if (all_[i] == '\n') return i + 1;
      if (all_[i] == '\r') return i + 1 < all_.size() && all_[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return all_.size();
  }

  // Calls visit(class, raw, words, n) for each line of piece p.
  template <typename Visit>
  void ForEachClassed(std::size_t p, const Visit& visit) const {
    ForEachLine(all_, starts_[p], starts_[p + 1], stop_, [&](std::string_view raw) {
      std::string_view words[kMostWords];
      const int n = SplitLine(raw, words);
      visit(ClassOf(words, n, fullHeader_, briefHeader_), raw, words, n);
    });
  }

  // The owner field of a planet of candidates_ while it waits: the columns it was read by.
  static std::uint8_t MarkOf(PlanetLineKind columns) {
    return columns == PlanetLineKind::Full ? 0 : 1;
  }

  // The items of piece p and its candidates; false when there are too many items.
  bool FindItems(std::size_t p) {
    ThrowIfStopped(stop_);  // a piece takes a few milliseconds
    std::vector<Item>& items = items_[p];
    std::vector<Planet>& candidates = candidates_[p];
    candidates.reserve((starts_[p + 1] - starts_[p]) / kShortestPlanetLine + 1);
    bool tooMany = false;
    ForEachClassed(p, [&](LineClass what, std::string_view raw, const std::string_view* words,
                          int n) {
      if (tooMany) return;
      if (what == LineClass::kOther) {
        if (items.empty() || items.back().what != LineClass::kOther) items.emplace_back();
        Item& run = items.back();
        ++run.lines;
        for (const PlanetLineKind columns : {PlanetLineKind::Full, PlanetLineKind::Brief}) {
          Planet planet;
          if (!ReadPlanetAs(columns, raw, words, n, all_.data(), &planet)) continue;
          planet.owner = MarkOf(columns);
          candidates.push_back(planet);
          ++(columns == PlanetLineKind::Full ? run.full : run.brief);
        }
        return;
      }
      if (what == LineClass::kEmpty && !items.empty() && items.back().what == what) return;
      Item item;
      item.what = what;
      if (what == LineClass::kTitle) item.owner = OwnerOfName(words[0]);
      if (what == LineClass::kHeader) {
        item.columns = n == kFullWords ? PlanetLineKind::Full : PlanetLineKind::Brief;
      }
      if (what == LineClass::kSize) ReadSize(words, n, item);
      items.push_back(item);
      tooMany = items.size() > mostItems_;
    });
    return !tooMany;
  }

  static void ReadSize(const std::string_view* words, int n, Item& item) {
    double size = 0;
    if (n >= 2 && ReadReal(words[1], &size)) item.size = size;
    if (n >= 4 && words[2] == "Planets:") item.declared = ParseInt32(words[3]);
  }

  // The blocks followed through every piece's items as the plain reading follows them line
  // by line: the map's size, declared planets and skipped lines, and which runs keep their
  // planets. Returns how many planets they keep.
  std::size_t FollowBlocks(Map& map) {
    // The block being read, when inBlock (an optional here trips a warning of g++ 12).
    Block block;
    bool inBlock = false, sizeSeen = false;
    std::size_t kept = 0;
    for (std::vector<Item>& items : items_) {
      for (Item& item : items) {
        switch (item.what) {
          case LineClass::kEmpty:
            if (inBlock && block.body) inBlock = false;
            break;
          case LineClass::kTitle:
            block = Block{item.owner};
            if (block.owner == kUninhabitedOwner) block.kind = PlanetLineKind::Brief;
            inBlock = true;
            break;
          case LineClass::kSize:
            if (inBlock) {
              block.body = true;
              ++map.skippedLines;  // no planet line begins with "Size:"
            } else if (!sizeSeen) {
              sizeSeen = true;
              if (item.size) map.size = *item.size;
              if (item.declared) map.declaredPlanets = *item.declared;
            }
            break;
          case LineClass::kHeader:
            if (inBlock) {
              block.kind = item.columns;
              block.body = true;
            }
            break;
          case LineClass::kOther:
            if (!inBlock) break;
            block.body = true;
            const std::int64_t planets = !block.owner ? 0
                                         : block.kind == PlanetLineKind::Full ? item.full
                                                                              : item.brief;
            map.skippedLines += item.lines - planets;
            if (block.owner) {
              item.keepOwner = block.owner;
              item.keepColumns = block.kind;
              kept += static_cast<std::size_t>(planets);
            }
            break;
        }
      }
    }
    return kept;
  }

  // Appends the planets of piece p that its runs keep, and lets go of its candidates.
  void TakePlanets(std::size_t p, Map& map) {
    const Planet* candidate = candidates_[p].data();
    for (const Item& run : items_[p]) {
      if (run.what != LineClass::kOther) continue;
      const std::int64_t count = run.full + run.brief;
      if (run.keepOwner) {
        const std::size_t from = map.planets.size();
        const std::uint8_t mark = MarkOf(run.keepColumns);
        // Mostly every line of a run is read by the columns of its block.
        if ((mark == MarkOf(PlanetLineKind::Full) ? run.full : run.brief) == count) {
          map.planets.insert(map.planets.end(), candidate, candidate + count);
        } else {
          std::copy_if(candidate, candidate + count, std::back_inserter(map.planets),
                       [mark](const Planet& c) { return c.owner == mark; });
        }
        for (std::size_t k = from; k < map.planets.size(); ++k) {
          map.planets[k].owner = static_cast<std::uint8_t>(*run.keepOwner);
        }
      }
      candidate += count;
    }
    std::vector<Planet>().swap(candidates_[p]);
  }

  std::string& bytes_;
  const std::string_view all_;
  const std::stop_token stop_;
  std::vector<std::size_t> starts_;  // of each piece, and the end
  std::size_t mostItems_ = 0;
  std::vector<std::vector<Item>> items_;
  // Per piece, each planet its other lines give in order, by whichever columns read it.
  std::vector<std::vector<Planet>> candidates_;
  const Header fullHeader_{PlanetLineKind::Full}, briefHeader_{PlanetLineKind::Brief};
};

// The bytes a piece of a report takes at most, for reading it on a few threads.
constexpr std::size_t kReportPieceBytes = std::size_t{1} << 20;

}  // namespace

Map ParseReport(std::string_view bytes) { return ParseReportText(std::string(bytes)); }

Map ParseReportText(std::string bytes, std::stop_token stop) {
  return ParseReportTextInPieces(std::move(bytes), kReportPieceBytes, std::move(stop));
}

Map ParseReportTextInPieces(std::string bytes, std::size_t pieceBytes, std::stop_token stop) {
  // A text beyond the 4 GiB a map's text may hold is refused by the plain reading.
  if (bytes.size() <= std::numeric_limits<std::uint32_t>::max()) {
    if (std::optional<Map> map = PieceReader(bytes, pieceBytes, stop).Read()) return *std::move(map);
  }
  return ParseReportTextPlain(std::move(bytes), std::move(stop));
}

Map ParseReportTextPlain(std::string bytes, std::stop_token stop) {
  return ReportParser(std::move(bytes), std::move(stop)).Parse();
}

void RefuseMapWithoutPlanets(const Map& map, const std::string& path) {
  if (map.planets.empty()) throw Error("no planet lines in " + path);
}

Map ReadReportFile(const std::string& path, FileSystem& files, std::uint64_t limit,
                   std::stop_token stop) {
  try {
    Map map = ParseReportText(ReadFile(path, limit, files), std::move(stop));
    RefuseMapWithoutPlanets(map, path);
    return map;
  } catch (const std::bad_alloc&) {
    throw Error("not enough memory to read " + path);
  }
}

}  // namespace quarnel
