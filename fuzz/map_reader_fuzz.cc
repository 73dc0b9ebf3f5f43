// Fuzzes the report reader and the figures over what it reads: any bytes read as a report
// give planets of known owners whose lines come from the input with the columns of their
// block, read in pieces of a few bytes they give the map of the plain reading line by line,
// and the grid's pair and name counts equal those found by comparing every pair.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis/analysis.h"
#include "fuzz_model.h"
#include "map/map.h"
#include "map/report_reader.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarnel;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Map map = ParseReport(bytes);
  const std::string input(bytes);
  // Lines end at LF, CR LF or a lone CR.
  std::int64_t lines = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    lines += bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
  }
  FUZZ_CHECK(map.skippedLines + static_cast<std::int64_t>(map.planets.size()) <= lines, "input",
             input);
  const Map plain = ParseReportTextPlain(input);
  const Map pieces = ParseReportTextInPieces(input, 1 + (size > 0 ? data[0] % 64 : 0));
  for (const Map* other : {&map, &pieces}) {
    bool same = std::memcmp(&other->size, &plain.size, sizeof plain.size) == 0 &&
                other->declaredPlanets == plain.declaredPlanets &&
                other->skippedLines == plain.skippedLines && other->text == plain.text &&
                other->planets.size() == plain.planets.size();
    for (std::size_t i = 0; same && i < plain.planets.size(); ++i) {
      const Planet &p = other->planets[i], &q = plain.planets[i];
      same = p.number == q.number && p.kind == q.kind && p.owner == q.owner &&
             p.nameAt == q.nameAt && p.lineAt == q.lineAt &&
             std::memcmp(&p.x, &q.x, sizeof p.x) == 0 && std::memcmp(&p.y, &q.y, sizeof p.y) == 0 &&
             std::memcmp(&p.size, &q.size, sizeof p.size) == 0 &&
             std::memcmp(&p.resources, &q.resources, sizeof p.resources) == 0;
    }
    FUZZ_CHECK(same, "input", input);
  }
  for (const Planet& p : map.planets) {
    const std::string_view line = map.Line(p);
    FUZZ_CHECK(p.owner <= kRaceCount, "line", std::string(line));
    FUZZ_CHECK(!line.empty() && bytes.find(line) != std::string_view::npos, "line",
               std::string(line));
    const int words = WordCount(Blanks(), line);
    FUZZ_CHECK(words == 13 || words == 8, "line", std::string(line));
    FUZZ_CHECK(GetWord(Blanks(), line, 4).value_or("") == map.Name(p), "line", std::string(line));
    FUZZ_CHECK(p.kind == KindOfName(map.Name(p)), "line", std::string(line));
  }
  const PairCounts grid = CountPairs(map);
  const PairCounts all = CountPairsByAllPairs(map);
  FUZZ_CHECK(grid.closer == all.closer && grid.samePosition == all.samePosition, "input", input);
  FUZZ_CHECK(CountRepeatedNames(map) == CountRepeatedNamesByTable(map), "input", input);
  const MapFigures figures = ComputeFigures(map, DefaultRadius(map));
  FUZZ_CHECK(figures.mapWide.planets == static_cast<std::int64_t>(map.planets.size()), "input",
             input);
  return 0;
}
