#include "map/report_reader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "files/files.h"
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
    std::size_t start = 0, lines = 0, lf = Find(all, 0, '\n');
    while (start < all.size()) {
      if (++lines % kStopCheckEvery == 0) ThrowIfStopped(stop_);
      // The next LF is looked for again only once it is passed, so that a file of CR line
      // ends costs one scan.
      if (lf < start) lf = Find(all, start, '\n');
      const std::size_t cr = Find(all.substr(0, lf), start, '\r');
      // CR LF, CR and LF all end a line.
      const std::size_t end = std::min(cr, lf);
      ReadLine(all.substr(start, end - start));
      start = end + (end == cr && cr + 1 == lf ? 2 : 1);
    }
    ThrowIfStopped(stop_);
    return std::move(map_);
  }

 private:
  // The position of c in text from `from` on; text.size() when there is none.
  static std::size_t Find(std::string_view text, std::size_t from, char c) {
    if (from >= text.size()) return text.size();
    const void* at = std::memchr(text.data() + from, c, text.size() - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data())
              : text.size();
  }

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
    const bool full = block_->kind == PlanetLineKind::Full;
    if (n != (full ? kFullWords : kBriefWords)) return false;
    const std::optional<std::int32_t> number = ParseInt32(words[0]);
    if (!number) return false;
    Planet planet;
    planet.number = *number;
    if (!ReadReal(words[1], &planet.x) || !ReadReal(words[2], &planet.y) ||
        !ReadReal(words[4], &planet.size) || !ReadReal(words[full ? 7 : 5], &planet.resources)) {
      return false;
    }
    planet.kind = KindOfName(words[3]);
    planet.owner = static_cast<std::uint8_t>(*block_->owner);
    // The line trimmed of spaces at both ends (Map::Line leaves out those at its end).
    while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
    const char* text = map_.text.data();
    map_.AddPlanetAt(planet, static_cast<std::size_t>(words[3].data() - text),
                     static_cast<std::size_t>(raw.data() - text));
    return true;
  }

  std::stop_token stop_;
  Map map_;
  std::optional<Block> block_;
  bool sizeSeen_ = false;
  const Header fullHeader_{PlanetLineKind::Full}, briefHeader_{PlanetLineKind::Brief};
};

}  // namespace

Map ParseReport(std::string_view bytes) { return ParseReportText(std::string(bytes)); }

Map ParseReportText(std::string bytes, std::stop_token stop) {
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
