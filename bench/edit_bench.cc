// Benchmark of editing a map by hand: reading a report into the editor, one edit, the cycle
// that follows each edit in the window (the edited map, its warnings and its figures, made
// off the window's thread), deleting a thousand planets at once, and writing the report back.
// Maps of real runs at 1,000 planets per race and at the planet limit; each time is the best
// of --repeat runs (default 3).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "edit/edit.h"
#include "mapgen/map.h"
#include "run/run.h"
#include "settings/settings.h"

#include "best_seconds.h"

namespace quarnel {
namespace {

using bench::BestSeconds;

std::string ReportOf(std::int32_t trash, std::uint64_t seed) {
  Settings s;
  s.CountT = trash;
  const GeneratedMap map = GenerateMap(s, seed, GenerateOptions{});
  std::string bytes;
  for (std::string_view line : AssembleReport(s, map)) bytes.append(line).append("\r\n");
  return bytes;
}

void Measure(const char* name, std::int32_t trash, int repeat) {
  const std::string bytes = ReportOf(trash, 20240611);
  EditableReport report;
  const double parse = BestSeconds(repeat, [&] { report = ParseEditableReport(bytes); });
  const std::size_t planets = report.planets.size();
  MapEditor editor(report);
  const std::int32_t number = report.planets[planets / 2].fields.number;
  double x = report.planets[planets / 2].fields.x;
  const double move = BestSeconds(repeat, [&] { editor.Move(number, x += 0.5, 10); });
  const double cycle = BestSeconds(repeat, [&] {
    const Map map = ToMap(editor.Report());
    const EditWarnings warnings = CheckMap(editor.Report(), 25);
    const MapFigures figures = ComputeFigures(map, 25);
    if (warnings.offMap < 0 || figures.radius != 25) std::abort();
  });
  std::vector<std::int32_t> thousand;
  for (std::size_t i = 0; i < planets && thousand.size() < 1000; i += planets / 1000 + 1) {
    thousand.push_back(editor.Report().planets[i].fields.number);
  }
  const double remove = BestSeconds(1, [&] { editor.DeleteMany(thousand); });
  const double undo = BestSeconds(1, [&] { editor.Undo(); });
  std::size_t lines = 0;
  const double write = BestSeconds(repeat, [&] { lines = WriteEditableReport(editor.Report()).size(); });
  std::printf("| %s | %zu | %.3f | %.6f | %.3f | %.3f | %.3f | %.3f |\n", name, planets, parse,
              move, cycle, remove, undo, write);
  std::fflush(stdout);
  if (lines == 0) std::abort();
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  int repeat = 3;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--repeat" && i + 1 < argc) repeat = std::atoi(argv[++i]);
    if (a == "--quick") quick = true;
  }
  std::printf("| map | planets | read s | one move s | map, warnings, figures s | delete 1000 s |"
              " undo s | write s |\n| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
  std::fflush(stdout);
  quarnel::Measure("1,000 per race", 1000 - 11, repeat);
  if (!quick) quarnel::Measure("at the limit", 83333 - 11, repeat);
  return 0;
}
