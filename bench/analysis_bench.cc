// Benchmark of reading a map and working out its figures: a report of up to a million
// planets read from disk, the same map made from the run's planet list, and every fairness
// figure, with the close pairs and the repeated names on their own; then the whole of
// `quarnel-cli stats` on the report, in a process of its own, with its peak memory.
//
// The maps are laid out like the generator's (the default cluster centres, the same bands
// of radii and the same uniform draws of angle and radius, Trash filling a race up to its
// count) but without the spacing tests, so that making a million planets takes seconds
// instead of the minute of a real run. Each time is the best of --repeat runs.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "map/map.h"
#include "map/report_reader.h"
#include "report/lines.h"
#include "report/report.h"
#include "run/run.h"

#include "best_seconds.h"

namespace quarnel {
namespace {

using bench::BestSeconds;

// The whole `quarnel-cli stats` of a report: the shortest wall time of `repeat` runs, each in
// a process of its own with its output thrown away, and the largest peak memory among them.
struct WholeCommand {
  bool ok = false;
  double seconds = 1e30;
  double megabytes = 0;
};

// Child of this program, started afresh so that its own memory is small: runs quarnel-cli
// stats of the report and prints its wall time and peak memory. (A process started straight
// from the benchmark would count the benchmark's memory as its own peak.)
int ChildStats(const char* report) {
#ifdef QUARNEL_CLI_PROGRAM
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execl(QUARNEL_CLI_PROGRAM, QUARNEL_CLI_PROGRAM, "stats", report, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  std::printf("%.6f %.3f\n", took.count(), static_cast<double>(usage.ru_maxrss) * 1024 / 1e6);
  return 0;
#else
  (void)report;
  return 1;
#endif
}

WholeCommand TimeStatsCommand(const std::string& report, int repeat) {
  WholeCommand whole;
  for (int i = 0; i < std::max(repeat, 1); ++i) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl("/proc/self/exe", "analysis_bench", "--stats-child", report.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char line[128] = {};
    const ssize_t n = read(fds[0], line, sizeof line - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = 0, megabytes = 0;
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(line, "%lf %lf", &seconds, &megabytes) != 2) {
      return {};
    }
    whole.ok = true;
    whole.seconds = std::min(whole.seconds, seconds);
    whole.megabytes = std::max(whole.megabytes, megabytes);
  }
  return whole;
}

// The engine alone, the yardstick of a run's cost: `attempts` times the two raw outputs of
// std::mt19937_64 that a placement attempt draws, in processor seconds.
double EngineAloneSeconds(std::uint64_t attempts) {
  std::mt19937_64 engine(20240611);
  std::uint64_t sum = 0;
  const std::clock_t start = std::clock();
  for (std::uint64_t i = 0; i < attempts; ++i) {
    sum += engine() >> 11;
    sum ^= engine() >> 11;
  }
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  if (sum == 42) std::printf(" ");  // keeps the draws
  return seconds;
}

void PrintStatsCommand(const char* name, const WholeCommand& whole) {
  if (!whole.ok) {
    std::printf("%-16s stats: not measured (no quarnel-cli, or it failed)\n", name);
    return;
  }
  std::printf("%-16s stats: %.3f s, %.1f MB peak\n", name, whole.seconds, whole.megabytes);
}

struct Case {
  const char* name;
  double size;
  double rc;
  std::int64_t perRace;
};

constexpr Case kCases[] = {
    {"defaults", 300, 25, 16},
    {"1000/race", 300, 25, 1000},
    {"10000/race", 300, 25, 10000},
    {"at the limit", 300, 25, 83333},
    {"Rc 1000, limit", 12000, 1000, 83333},
};

// The tagged planet list of a map of c.perRace planets per race.
TextLines MakePlanetList(const Case& c, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const double q = c.size / 4, h = c.size / 2, t = c.size * 3 / 4, k = 0.7 * c.rc;
  const double centres[12][2] = {{q + k, q - k}, {q - k, q + k}, {t - k, q - k}, {t + k, q + k},
                                 {t + k, t - k}, {t - k, t + k}, {q + k, t + k}, {q - k, t - k},
                                 {h + k, h},     {h - k, h},     {k, 0},         {-k, 0}};
  struct Kind {
    const char* prefix;
    std::int64_t count;
    double rmin, rmax, size, resources;
  };
  const double rc = c.rc;
  const std::int64_t worlds = 1 + 2 + 1 + 2 + 3 + 2;
  const Kind kinds[] = {
      {"HW", 1, 0, 0, 1000, 10},
      {"DW", 2, rc / 4, rc / 2, 500, 10},
      {"S", 1, rc * 4 / 5, rc * 7 / 8, 2000, 1.5},
      {"B", 2, rc * 2 / 3, rc * 4 / 5, 1500, 5},
      {"N", 3, 1, rc * 2 / 3, 500, 5},
      {"R", 2, 1, rc / 2, 250, 15},
      {"T", std::max<std::int64_t>(c.perRace - worlds, 0), 0, rc * 7 / 8, 5, 0.5},
  };
  TextLines lines;
  lines.reserve(static_cast<std::size_t>(12 * c.perRace));
  std::int32_t number = 1;
  for (int race = 1; race <= 12; ++race) {
    for (const Kind& kind : kinds) {
      const bool world = kind.prefix[1] == 'W';
      const std::string tag = OwnerTag(world ? OwnerName(race) : "Uninhabited");
      for (std::int64_t i = 0; i < kind.count; ++i) {
        const double angle = unit(random) * 6.283185307179586;
        const double r = kind.rmin + unit(random) * (kind.rmax - kind.rmin);
        PlanetFields p;
        p.number = number++;
        p.x = centres[race - 1][0] + r * std::cos(angle);
        p.y = centres[race - 1][1] + r * std::sin(angle);
        p.name = std::string(kind.prefix) + "-" + std::to_string(100 + random() % 9899) + "-" +
                 std::to_string(10 + random() % 89);
        p.size = kind.size;
        p.resources = kind.resources;
        p.production = "Drive";
        lines.push_back(FormatPlanetLine(PlanetLineKind::Full, p) + " " + tag);
      }
    }
  }
  return lines;
}

// The report of the planet list, as the run assembles it.
TextLines MakeReport(const Case& c, const TextLines& planets) {
  TextLines report, selected;
  WriteReportHeader(report, "Bench", 0, "", static_cast<std::int32_t>(c.size),
                    static_cast<std::int32_t>(planets.size()), 12);
  for (int owner = 1; owner <= 13; ++owner) {
    const std::string name = owner <= 12 ? OwnerName(owner) : "Uninhabited";
    SelectOwnerLines(&planets, &selected, name);
    WriteOwnerPlanets(report, selected, name,
                      owner <= 12 ? PlanetLineKind::Full : PlanetLineKind::Brief);
  }
  return report;
}

// Maps that once made the pair counts take minutes: planets far out (|x| at least 1e18) and
// distinct points packed in a square of side 4/3.
struct HardCase {
  const char* name;
  int planets;
  bool far;
};
constexpr HardCase kHardCases[] = {
    {"160000 at 1e18", 160000, true},
    {"400000 in 4/3²", 400000, false},
};

Map HardMap(const HardCase& c) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  Map map;
  map.size = 300;
  for (int i = 0; i < c.planets; ++i) {
    Planet p;
    p.number = i + 1;
    p.kind = PlanetKind::kTrash;
    p.x = c.far ? 1e18 * (1 + unit(random)) : unit(random) * 4 / 3;
    p.y = c.far ? unit(random) * 1e3 : unit(random) * 4 / 3;
    map.AddPlanet(p, "T-" + std::to_string(i), "1 T");
  }
  return map;
}

void RunHardCases(int repeat, const std::string& only) {
  for (const HardCase& c : kHardCases) {
    if (!only.empty() && only != c.name) continue;
    const Map map = HardMap(c);
    MapFigures figures;
    const double seconds = BestSeconds(repeat, [&] { figures = ComputeFigures(map, 25); });
    std::printf("%-16s %8d %8s %9s %9s %9.3f %9s %9s %10lld\n", c.name, c.planets, "-", "-", "-",
                seconds, "-", "-", static_cast<long long>(figures.mapWide.closePairs));
    std::fflush(stdout);
  }
}

int Main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--stats-child") return ChildStats(argv[2]);
  int repeat = 3;
  std::string only, report;
  std::uint64_t engineAttempts = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--report" && i + 1 < argc) {
      report = argv[++i];
    } else if (arg == "--engine" && i + 1 < argc) {
      engineAttempts = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--repeat N] [--only NAME] [--report FILE [--engine ATTEMPTS]]\n",
                   argv[0]);
      return 2;
    }
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("quarnel-analysis-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "bench.rep").string();

  std::printf("%-16s %8s %8s %9s %9s %9s %9s %9s %10s\n", "case", "planets", "MB", "read s",
              "run map s", "figures s", "pairs s", "names s", "close pairs");
  for (const Case& c : kCases) {
    if (!only.empty() && only != c.name) continue;
    const TextLines planets = MakePlanetList(c, 20240611);
    SaveReport(path, MakeReport(c, planets), RealFileSystem());
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;

    Map read;
    const double readSeconds =
        BestSeconds(repeat, [&] { read = ReadReportFile(path, RealFileSystem()); });
    const PlanetList list = PlanetListOfTagged(planets);
    Map fromRun;
    const double runSeconds =
        BestSeconds(repeat, [&] { fromRun = MapFromRun(list, c.size, c.rc); });
    if (!SamePlanets(read, fromRun)) std::printf("%-16s the two maps differ\n", c.name);
    MapFigures figures;
    const double figureSeconds = BestSeconds(repeat, [&] { figures = ComputeFigures(read, c.rc); });
    const double pairSeconds = BestSeconds(repeat, [&] { CountPairs(read); });
    const double nameSeconds = BestSeconds(repeat, [&] { CountRepeatedNames(read); });
    std::printf("%-16s %8zu %8.1f %9.3f %9.3f %9.3f %9.3f %9.3f %10lld\n", c.name,
                read.planets.size(), megabytes, readSeconds, runSeconds, figureSeconds, pairSeconds,
                nameSeconds, static_cast<long long>(figures.mapWide.closePairs));
    PrintStatsCommand(c.name, TimeStatsCommand(path, repeat));
    std::fflush(stdout);
  }
  std::filesystem::remove_all(folder);
  if (!report.empty()) {
    const WholeCommand whole = TimeStatsCommand(report, repeat);
    PrintStatsCommand("--report", whole);
    if (engineAttempts > 0 && whole.ok) {
      const double engine = EngineAloneSeconds(engineAttempts);
      std::printf("%-16s the engine alone for %llu attempts: %.3f s; stats / engine alone %.3f\n",
                  "--report", static_cast<unsigned long long>(engineAttempts), engine,
                  whole.seconds / engine);
    }
  }
  RunHardCases(repeat, only);
  std::printf(
      "\nread: ReadReportFile of the report on disk; run map: MapFromRun of the planet list;\n"
      "figures: ComputeFigures with R = Rc (pairs and names included); stats: the whole of\n"
      "quarnel-cli stats in a process of its own (wall time, peak memory); best of %d.\n",
      repeat);
  return 0;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) { return quarnel::Main(argc, argv); }
