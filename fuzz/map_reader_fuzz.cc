// Fuzzes the report reader and the figures over what it reads: any bytes read as a report
// give planets of known owners whose lines come from the input with the columns of their
// block, and the grid's pair and name counts equal those found by comparing every pair.
#include <cstdint>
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
