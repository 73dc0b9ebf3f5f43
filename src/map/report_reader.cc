#include "map/report_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "files/files.h"
#include "report/lines.h"
#include "text/text.h"

namespace quarnel {
namespace {

constexpr int kFullWords = 13;
constexpr int kBriefWords = 8;
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// The words of a line joined by single spaces equal `header`.
bool IsHeader(const std::string_view* words, int count, std::string_view header) {
  std::string_view h[kFullWords + 1];
  const int n = SplitWords(Blanks(), header, h, kFullWords + 1);
  if (n != count) return false;
  for (int i = 0; i < n; ++i) {
    if (words[i] != h[i]) return false;
  }
  return true;
}

bool ReadReal(std::string_view word, double* out) {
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

class ReportParser {
 public:
  explicit ReportParser(std::string_view bytes) : bytes_(bytes) {
    // Room for every planet at once: a planet line is at least 16 bytes long.
    map_.planets.reserve(
        static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n') / 2 + 1));
    map_.text.reserve(bytes.size());
    fullHeader_ = PlanetColumnsHeader(PlanetLineKind::Full);
    briefHeader_ = PlanetColumnsHeader(PlanetLineKind::Brief);
  }

  Map Parse() && {
    std::size_t start = 0;
    while (start < bytes_.size()) {
      std::size_t end = bytes_.find('\n', start);
      if (end == std::string_view::npos) end = bytes_.size();
      std::string_view line = bytes_.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ReadLine(line);
      start = end + 1;
    }
    return std::move(map_);
  }

 private:
  void ReadLine(std::string_view raw) {
    std::string_view words[kFullWords + 1];
    const int n = SplitWords(Blanks(), raw, words, kFullWords + 1);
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
    if (IsHeader(words, n, fullHeader_) || IsHeader(words, n, briefHeader_)) {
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
    std::string_view line = raw;
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    map_.AddPlanet(planet, words[3], line);
    return true;
  }

  std::string_view bytes_;
  Map map_;
  std::optional<Block> block_;
  bool sizeSeen_ = false;
  std::string fullHeader_, briefHeader_;
};

}  // namespace

Map ParseReport(std::string_view bytes) { return ReportParser(bytes).Parse(); }

Map ReadReportFile(const std::string& path, FileSystem& files, std::uint64_t limit) {
  return ParseReport(ReadFile(path, limit, files));
}

}  // namespace quarnel
