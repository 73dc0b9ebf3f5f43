// Benchmark of whole map runs: time, peak memory, the floor of the placement work and the
// line-scanning spacing test beside the indexed one.
//
// Every measurement runs in a child process of its own (this program started again with
// --child), so that the peak memory of one run does not hide in that of another.

#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mapgen/cluster.h"
#include "mapgen/map.h"
#include "mapgen/mt64.h"
#include "mapgen/placement.h"
#include "mapgen/random.h"
#include "mapgen/shuffle.h"
#include "report/lines.h"
#include "run/run.h"
#include "run/session.h"

namespace quarnel {
namespace {

constexpr std::uint64_t kSeed = 20240611;

// One map: the cluster size and the Trash count per race; the other counts stay at their
// defaults (HW 1, DW 2, S 1, B 2, N 3, R 2), so a race has 11 + trash planets.
struct Case {
  const char* name;
  const char* rc;
  std::int32_t trash;
};

constexpr Case kCases[] = {
    {"defaults", "25", 5},
    {"100/race", "25", 89},
    {"1000/race", "25", 989},
    {"10000/race", "25", 9989},
    {"80000/race", "25", 79989},
    {"at the limit", "25", 83333 - 11},  // 999,996 planets, the most a run makes
    {"Rc 1000, 16/race", "1000", 5},
    {"Rc 1000, 1000/race", "1000", 989},
};

std::int64_t Planets(const Case& c) { return 12 * (11 + std::int64_t{c.trash}); }

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::atol(line.c_str() + n + 1);
    }
  }
  return -1;
}

// The processor time this process has used so far (user and system), in seconds. It is
// what the tables compare: unlike the wall clock it does not count time lost to other
// processes of a busy machine.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The window's fields of a map of cluster size rc with `trash` Trash planets per race and
// the other counts at their defaults, named "bench".
RunFields FieldsFor(const char* rc, std::int32_t trash) {
  RunFields fields;
  fields[setting::SizeMap] = "300";
  fields[setting::Rc] = rc;
  fields[setting::Kc] = "0.7";
  fields[setting::NameGame] = "bench";
  fields.SetCount(setting::CountHW, 1);
  fields.SetCount(setting::CountDW, 2);
  fields.SetCount(setting::CountS, 1);
  fields.SetCount(setting::CountB, 2);
  fields.SetCount(setting::CountN, 3);
  fields.SetCount(setting::CountR, 2);
  fields.SetCount(setting::CountT, trash);
  fields.seed = std::to_string(kSeed);
  return fields;
}

// The wall clock, in seconds.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Keeps this process on the first `cores` processors (as taskset -c 0,...,cores-1 would);
// 0 leaves it where it is.
void PinToCores(unsigned cores) {
  if (cores == 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (unsigned c = 0; c < cores; ++c) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// Child: one whole run of the case on `threads` threads into `folder`, kept on `cores`
// processors (0: on any); prints processor and wall seconds, attempts, base and peak kB, and
// the wall seconds from the start to the clusters made (the gauge at 24) and to the map
// shuffled (at 26).
int ChildRun(const Case& c, bool scan, unsigned threads, const std::string& folder,
             unsigned cores) {
  PinToCores(cores);
  const RunFields fields = FieldsFor(c.rc, c.trash);
  RunOptions options;
  options.search = scan ? SpacingSearch::kScan : SpacingSearch::kIndexed;
  options.threads = threads;

  const long base = StatusKb("VmRSS");
  const double start = CpuSeconds();
  const double wallStart = WallSeconds();
  double clustersMade = 0, mapMade = 0;
  RunCallbacks callbacks;
  callbacks.progress = [&](int percent) {
    if (percent >= 24 && clustersMade == 0) clustersMade = WallSeconds() - wallStart;
    if (percent >= 26 && mapMade == 0) mapMade = WallSeconds() - wallStart;
  };
  const RunOutcome outcome =
      Button2Run(fields, RunPaths{folder, folder}, RealFileSystem(), options, callbacks);
  const double wall = WallSeconds() - wallStart;
  const double seconds = CpuSeconds() - start;
  const long peak = StatusKb("VmHWM");
  std::uint64_t attempts = 0;
  for (const RaceOutcome& race : outcome.races) attempts += race.attempts;
  std::printf("%.6f %.6f %llu %ld %ld %.6f %.6f\n", seconds, wall,
              static_cast<unsigned long long>(attempts), base, peak, clustersMade, mapMade);
  return 0;
}

// Child: a run of one planet per race more than the limit allows into `folder`; it must be
// refused before anything is generated, and no report written. Prints what happened.
int ChildOverLimit(const std::string& folder) {
  const std::int32_t trash = static_cast<std::int32_t>(kMaxPlanets / 12 + 1 - 11);
  const RunFields fields = FieldsFor("25", trash);
  int progress = 0;
  RunCallbacks callbacks;
  callbacks.progress = [&progress](int value) { progress = value; };
  try {
    Button2Run(fields, RunPaths{folder, folder}, RealFileSystem(), {}, callbacks);
  } catch (const RunError&) {
    const bool nothing = !std::filesystem::exists(folder + "bench.rep") &&
                         !std::filesystem::exists(folder + "Quarnel.ini") && progress == 0;
    std::printf("%s %lld\n", nothing ? "refused" : "refused-but-wrote",
                static_cast<long long>(12 * (11 + std::int64_t{trash})));
    return nothing ? 0 : 1;
  }
  std::printf("ran\n");
  return 1;
}

// Child: the floor, `attempts` times two draws and the sine and cosine of a placement.
int ChildFloor(std::uint64_t attempts) {
  EngineRandom source(kSeed);
  double sum = 0;
  const double start = CpuSeconds();
  for (std::uint64_t i = 0; i < attempts; ++i) {
    const double angle = RandomReal(source, 0, kFullTurn);
    const double r = RandomReal(source, 0, 21.875);
    sum += (92.5 + PolarOffsetX(r, angle)) + (57.5 + PolarOffsetY(r, angle));
  }
  const double seconds = CpuSeconds() - start;
  std::printf("%.6f %.1f\n", seconds, sum);
  return 0;
}

// Child: the engine alone, the yardstick of the run: `attempts` times the two raw outputs of
// std::mt19937_64 that a placement attempt draws; then the same outputs from the program's
// engine (Mt64), unless `standardOnly` (for a timer from outside). Prints both in processor
// seconds.
int ChildEngine(std::uint64_t attempts, bool standardOnly) {
  std::uint64_t sum = 0;
  const auto draw = [&](auto& engine) {
    const double start = CpuSeconds();
    for (std::uint64_t i = 0; i < attempts; ++i) {
      sum += engine() >> 11;
      sum ^= engine() >> 11;
    }
    return CpuSeconds() - start;
  };
  std::mt19937_64 standard(kSeed);
  Mt64 program(kSeed);
  const double standardSeconds = draw(standard);
  const double programSeconds = standardOnly ? 0 : draw(program);
  std::printf("%.6f %.6f %llu\n", standardSeconds, programSeconds,
              static_cast<unsigned long long>(sum));
  return 0;
}

// Child: the program's engine against std::mt19937_64, output by output, `outputs` outputs
// of each seed a run of kSeed derives (its thirteen streams) and of the edges of the seed
// range, in each form of the refill this processor runs, the seeds spread over `threads`
// threads. Prints the outputs compared and the seeds whose outputs differed.
int ChildEngineCheck(std::uint64_t outputs, unsigned threads) {
  std::vector<std::pair<std::uint64_t, Mt64::Refill>> runs;
  std::vector<std::uint64_t> seeds = {0, 5489, ~std::uint64_t{0}};
  for (unsigned stream = 0; stream <= 12; ++stream) seeds.push_back(StreamSeed(kSeed, stream));
  for (const auto refill : {Mt64::Refill::kPortable, Mt64::Refill::kAvx2}) {
    if (!Mt64::Runs(refill)) continue;
    for (const std::uint64_t seed : seeds) runs.emplace_back(seed, refill);
  }
  std::vector<char> differs(runs.size(), 0);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < runs.size(); i = next++) {
        Mt64 engine(runs[i].first, runs[i].second);
        std::mt19937_64 reference(runs[i].first);
        for (std::uint64_t k = 0; k < outputs; ++k) {
          if (engine() != reference()) {
            differs[i] = 1;
            break;
          }
        }
      }
    });
  }
  for (auto& worker : workers) worker.join();
  std::size_t bad = 0;
  for (const char d : differs) bad += d;
  std::printf("%llu %zu %zu\n", static_cast<unsigned long long>(outputs * runs.size()),
              runs.size(), bad);
  return bad == 0 ? 0 : 1;
}

// The case "at the limit".
const Case& LimitCase() {
  for (const Case& c : kCases) {
    if (std::string(c.name) == "at the limit") return c;
  }
  return kCases[0];
}

// Child: the steps after the clusters at the limit, each on one thread, timed in processor
// seconds as the run takes them: the twelve clusters are made first (on every core, as
// GenerateMap makes them), then their lines are shuffled and numbered (keys drawn, their
// order, the lines put in it and numbered), the report is assembled (the owners' lines grouped and written in their blocks)
// and saved into `folder`.
int ChildSteps(const std::string& folder) {
  const Case& c = LimitCase();
  const Settings settings = SettingsFromFields(FieldsFor(c.rc, c.trash));
  const auto centres = ClusterCentres(settings.SizeMap, settings.Rc, settings.Kc);
  std::array<PackedLines, kRaces> clusters;
  std::vector<std::thread> workers;
  for (int race = 0; race < kRaces; ++race) {
    workers.emplace_back([&, race] {
      EngineRandom random(StreamSeed(kSeed, static_cast<unsigned>(race + 1)));
      const Settings& s = settings;
      GenerateCluster(random, RaceName(race + 1), 1, centres[race].x, centres[race].y, s.Rc,
                      CountsOf(s), &clusters[race]);
    });
  }
  for (auto& worker : workers) worker.join();
  GeneratedMap map;
  map.seed = kSeed;
  std::size_t lines = 0;
  for (const PackedLines& cluster : clusters) lines += cluster.size();

  EngineRandom keys(StreamSeed(kSeed, kShuffleStream));
  double t = CpuSeconds();
  const auto lap = [&t] {
    const double now = CpuSeconds(), seconds = now - t;
    t = now;
    return seconds;
  };
  WorkerPool pool(1);
  const std::vector<std::int32_t> drawn = DrawKeys(keys, lines);
  const double keySeconds = lap();
  const std::vector<std::uint32_t> order = KeyedOrder(clusters, drawn, pool);
  const double sortSeconds = lap();
  map.planets = PutInOrderNumbered(clusters, order, pool);
  const double numberSeconds = lap();
  ReportSteps oneThread;
  oneThread.threads = 1;
  const PackedLines report = AssembleReport(settings, map, oneThread);
  const double reportSeconds = lap();
  const double wallStart = WallSeconds();
  SaveReport(folder + "bench.rep", report, RealFileSystem());
  const double saveWall = WallSeconds() - wallStart;
  std::printf("%.4f %.4f %.4f %.4f %.4f\n", keySeconds, sortSeconds, numberSeconds, reportSeconds,
              saveWall);
  return 0;
}

// Child: `presses` default runs (the window's default fields) one after another into
// `folder`, each timed on the wall clock from the press to the message, since most of it is
// waiting for the disk. Prints the median and the longest press in milliseconds.
int ChildPress(const std::string& folder, int presses) {
  const RunFields fields = FieldsFor("25", 5);
  std::vector<double> ms;
  for (int i = 0; i < presses; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Button2Run(fields, RunPaths{folder, folder}, RealFileSystem());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.3f %.3f\n", ms[ms.size() / 2], ms.back());
  return 0;
}

// Runs this program again with `args`; the first line it prints, or "" when it failed.
std::string RunChild(const std::string& self, const std::vector<std::string>& args,
                     unsigned timeoutSeconds) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    alarm(timeoutSeconds);  // a run past its time is ended by SIGALRM
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  return out.substr(0, out.find('\n'));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Measured {
  bool ok = false;
  double seconds = 0, wall = 0;
  std::uint64_t attempts = 0;
  long baseKb = 0, peakKb = 0;
  double clustersMade = 0, mapMade = 0;  // wall seconds from the start
};

Measured ParseRun(const std::string& line) {
  Measured m;
  unsigned long long attempts = 0;
  m.ok = std::sscanf(line.c_str(), "%lf %lf %llu %ld %ld %lf %lf", &m.seconds, &m.wall, &attempts,
                     &m.baseKb, &m.peakKb, &m.clustersMade, &m.mapMade) == 7;
  m.attempts = attempts;
  return m;
}

// The processor seconds of the engine alone for `attempts` placement attempts (ChildEngine's
// first figure); 0 when the child failed.
double EngineSeconds(const std::string& self, std::uint64_t attempts) {
  double seconds = 0;
  std::sscanf(RunChild(self, {"--child", "engine", std::to_string(attempts)}, 3600).c_str(), "%lf",
              &seconds);
  return seconds;
}

int Usage() {
  std::fprintf(stderr,
               "usage: quarnel_bench [--scan-budget SECONDS] [--threads N,N...] [--threads-only]\n"
               "                     [--only NAME]...\n"
               "  Runs every case (or the named ones) in child processes and prints a table\n"
               "  of runs on one thread, then one of the largest cases on each thread count\n"
               "  (default 1,2,4,12; --threads-only: that table alone), then the steps after\n"
               "  the clusters at the limit, the default press and the engine against\n"
               "  std::mt19937_64 (names \"steps\", \"press\", \"engine check\").\n"
               "  The line-scanning run is tried while its predicted time stays within the\n"
               "  budget (default 10 s; it is ended after four times the budget).\n");
  return 2;
}

// The cases of the table of thread counts.
constexpr const char* kThreadCases[] = {"defaults", "80000/race", "at the limit"};

// Whole runs of the thread cases on each thread count: wall time, speed-up against the first
// count, peak memory, and whether the report is that of the first count. False when a report
// differs or a run failed.
bool ThreadsTable(const std::string& self, const std::filesystem::path& root,
                  const std::vector<std::string>& only, const std::vector<unsigned>& threadCounts) {
  bool allSame = true, header = false;
  for (const Case& c : kCases) {
    const bool wanted = std::find_if(std::begin(kThreadCases), std::end(kThreadCases),
                                     [&](const char* n) { return c.name == std::string(n); }) !=
                        std::end(kThreadCases);
    if (!wanted || (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end())) {
      continue;
    }
    if (!header) {
      std::printf("\n%-20s %8s %7s %9s %9s %8s %8s %8s %7s %6s %9s %9s %9s\n", "case", "planets",
                  "threads", "wall s", "cpu s", "speed-up", "/engine", "peak MB", "B/pl", "same",
                  "clusters", "shuffle", "rest");
      header = true;
    }
    const std::int64_t planets = Planets(c);
    const std::string index = std::to_string(&c - kCases);
    std::string firstReport;
    double firstWall = 0, engine = 0;
    for (const unsigned threads : threadCounts) {
      const std::filesystem::path dir = root / (index + "-threads-" + std::to_string(threads));
      std::filesystem::create_directories(dir);
      // Kept on as many processors as it has threads, where there are that many.
      const unsigned cores = threads <= std::thread::hardware_concurrency() ? threads : 0;
      const Measured run =
          ParseRun(RunChild(self,
                            {"--child", "run", index, "indexed", std::to_string(threads),
                             dir.string() + "/", std::to_string(cores)},
                            3600));
      if (!run.ok) {
        std::printf("%-20s %8lld %7u run failed\n", c.name, static_cast<long long>(planets),
                    threads);
        allSame = false;
        continue;
      }
      std::string report = ReadFile(dir / "bench.rep");
      std::filesystem::remove_all(dir);
      const bool first = firstReport.empty();
      if (first) {
        firstReport = std::move(report);
        firstWall = run.wall;
        engine = EngineSeconds(self, run.attempts);
      }
      const bool same = first || report == firstReport;
      allSame = allSame && same && !firstReport.empty();
      std::printf("%-20s %8lld %7u %9.4f %9.4f %7.2fx %8.2f %8.1f %7.0f %6s %9.4f %9.4f %9.4f\n",
                  c.name, static_cast<long long>(planets), threads, run.wall, run.seconds,
                  firstWall / run.wall, engine > 0 ? run.wall / engine : 0.0,
                  (run.peakKb - run.baseKb) / 1024.0,
                  (run.peakKb - run.baseKb) * 1024.0 / double(planets),
                  first ? "-" : (same ? "yes" : "NO"), run.clustersMade,
                  run.mapMade - run.clustersMade, run.wall - run.mapMade);
      std::fflush(stdout);
    }
  }
  return allSame;
}

int Parent(const std::string& self, double budget, const std::vector<std::string>& only,
           const std::vector<unsigned>& threadCounts, bool runsTable) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("quarnel-bench-" + std::to_string(getpid()));
  if (runsTable) {
    std::printf("%-20s %8s %9s %9s %9s %7s %9s %8s %9s %8s %8s %7s %6s\n", "case", "planets",
                "att/pl", "run s", "engine s", "/engine", "floor s", "/floor", "scan s",
                "scan/run", "peak MB", "B/pl", "same");
  }
  double lastScan = 0;
  std::int64_t lastScanPlanets = 0;
  for (const Case& c : kCases) {
    if (!runsTable) break;
    if (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end()) continue;
    const std::int64_t planets = Planets(c);
    const std::string index = std::to_string(&c - kCases);
    const std::filesystem::path fastDir = root / (index + "-indexed");
    const std::filesystem::path scanDir = root / (index + "-scan");
    std::filesystem::create_directories(fastDir);
    std::filesystem::create_directories(scanDir);

    const Measured run = ParseRun(RunChild(
        self, {"--child", "run", index, "indexed", "1", fastDir.string() + "/", "0"}, 3600));
    if (!run.ok) {
      std::printf("%-20s run failed\n", c.name);
      continue;
    }
    double floor = 0;
    std::sscanf(RunChild(self, {"--child", "floor", std::to_string(run.attempts)}, 3600).c_str(),
                "%lf", &floor);
    const double engine = EngineSeconds(self, run.attempts);

    // In crowded clusters the scan stops at the first planet nearer than the spacing, so
    // it grows a little faster than the planets: it is tried while one and a half times
    // the linear prediction from the last size stays within the budget.
    const double predicted =
        lastScanPlanets == 0 ? 0 : 1.5 * lastScan * double(planets) / double(lastScanPlanets);
    Measured scan;
    if (budget > 0 && predicted <= budget) {
      scan = ParseRun(RunChild(self,
                               {"--child", "run", index, "scan", "1", scanDir.string() + "/", "0"},
                               static_cast<unsigned>(4 * budget + 1)));
      if (scan.ok) {
        lastScan = scan.seconds;
        lastScanPlanets = planets;
      } else {
        lastScan = 1e9;  // it ran out of time: no larger size is tried
        lastScanPlanets = planets;
      }
    }
    std::string same = "-";
    if (scan.ok) {
      same = ReadFile(fastDir / "bench.rep") == ReadFile(scanDir / "bench.rep") ? "yes" : "NO";
    }
    const double peakMb = (run.peakKb - run.baseKb) / 1024.0;
    const double perPlanet = (run.peakKb - run.baseKb) * 1024.0 / double(planets);
    char scanText[32] = "-", ratioText[32] = "-";
    if (scan.ok) {
      std::snprintf(scanText, sizeof scanText, "%.3f", scan.seconds);
      std::snprintf(ratioText, sizeof ratioText, "%.0fx", scan.seconds / run.seconds);
    } else if (budget > 0 && predicted <= budget) {
      std::snprintf(scanText, sizeof scanText, ">%.0f", 4 * budget);
    }
    std::printf("%-20s %8lld %9.1f %9.4f %9.4f %7.2f %9.4f %8.2f %9s %8s %8.1f %7.0f %6s\n",
                c.name, static_cast<long long>(planets), double(run.attempts) / double(planets),
                run.seconds, engine, engine > 0 ? run.seconds / engine : 0.0, floor,
                floor > 0 ? run.seconds / floor : 0.0, scanText, ratioText, peakMb, perPlanet,
                same.c_str());
    std::fflush(stdout);
    std::filesystem::remove_all(fastDir);
    std::filesystem::remove_all(scanDir);
  }
  bool same = ThreadsTable(self, root, only, threadCounts);
  const auto wanted = [&only](const char* name) {
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  };
  if (runsTable && wanted("steps")) {
    const std::filesystem::path dir = root / "steps";
    std::filesystem::create_directories(dir);
    double keys = 0, sort = 0, numbers = 0, report = 0, save = 0;
    const bool ok =
        std::sscanf(RunChild(self, {"--child", "steps", dir.string() + "/"}, 3600).c_str(),
                    "%lf %lf %lf %lf %lf", &keys, &sort, &numbers, &report, &save) == 5;
    if (ok) {
      std::printf(
          "\nsteps after the clusters at the limit, one thread, processor seconds:\n"
          "  keys %.3f + order %.3f + lines in order %.3f + report (owners, blocks) %.3f = %.3f;"
          " save %.3f s wall\n",
          keys, sort, numbers, report, keys + sort + numbers + report, save);
    } else {
      std::printf("\nsteps after the clusters failed\n");
    }
    std::filesystem::remove_all(dir);
  }
  if (runsTable && wanted("press")) {
    // Beside the program, on the disk of its build folder, as the window keeps its files.
    const std::filesystem::path pressDir =
        std::filesystem::path(self).parent_path() / ("press-" + std::to_string(getpid()));
    std::filesystem::create_directories(pressDir);
    double median = 0, longest = 0;
    const bool ok =
        std::sscanf(
            RunChild(self, {"--child", "press", pressDir.string() + "/", "21"}, 600).c_str(),
            "%lf %lf", &median, &longest) == 2;
    if (ok) {
      std::printf("\n%-20s %8d  press to message: median %.2f ms, longest %.2f ms of 21 presses\n",
                  "default press", 192, median, longest);
    } else {
      std::printf("\n%-20s failed\n", "default press");
    }
    std::filesystem::remove_all(pressDir);
  }
  bool sameEngine = true;
  if (runsTable && wanted("engine check")) {
    constexpr std::uint64_t kOutputsPerSeed = 100'000'000;
    unsigned long long compared = 0;
    std::size_t runs = 0, differing = 0;
    const std::string result = RunChild(
        self, {"--child", "engine-check", std::to_string(kOutputsPerSeed), "4"}, 3600);
    sameEngine = std::sscanf(result.c_str(), "%llu %zu %zu", &compared, &runs, &differing) == 3 &&
                 differing == 0;
    std::printf("\n%-20s %llu outputs of %zu seeds and forms compared with std::mt19937_64: %s\n",
                "engine check", compared, runs,
                sameEngine ? "all the same" : "SOME DIFFER (or the check failed)");
  }
  bool refusedRight = true;
  if (only.empty() || std::find(only.begin(), only.end(), "over the limit") != only.end()) {
    const std::filesystem::path overDir = root / "over-limit";
    std::filesystem::create_directories(overDir);
    const std::string result = RunChild(self, {"--child", "over", overDir.string() + "/"}, 60);
    refusedRight = result.rfind("refused ", 0) == 0;
    std::printf("%-20s %8s %s\n", "over the limit",
                result.empty() ? "-" : result.substr(result.find(' ') + 1).c_str(),
                refusedRight ? "refused before any cluster, no report written"
                             : ("NOT REFUSED AS IT SHOULD BE: " + result).c_str());
  }
  std::filesystem::remove_all(root);
  std::printf(
      "\nRuns: seconds of processor time of runs on one thread. att/pl: placement attempts\n"
      "per planet. engine: the same attempts drawing only their two raw outputs of\n"
      "std::mt19937_64, the yardstick (goal: the run at most 1.3 times it at the limit);\n"
      "floor: the same attempts doing only the two draws (RandomReal) and the\n"
      "sine and cosine (PolarOffsetX, PolarOffsetY); /floor: run / floor (goal at most 0.8\n"
      "at 1,000 per race and at the limit). scan: the same run with the spacing test\n"
      "scanning the lines. peak MB, B/pl: peak resident memory above the start of the run, in\n"
      "all and per planet (goal at most 150 at the limit). same: the indexed and the scanning\n"
      "run wrote the same report bytes from the same seed. at the limit: the largest map a\n"
      "run makes; over the limit: one planet per race more.\n"
      "Threads: wall seconds of whole runs on that many threads, each kept on as many\n"
      "processors (speed-up against the first; /engine: wall against the engine alone on one\n"
      "thread, goal at most 0.15 at the limit on 12), and whether each wrote the bytes of the\n"
      "first from the same seed; the run's wall time in three: until the clusters are made,\n"
      "the shuffle, the rest (the report assembled and saved, the lists let go).\n"
      "steps: processor seconds of one thread (goal under 1 s together). default press: wall\n"
      "time of a default run from the press to the message, the settings stored and read\n"
      "back and the report saved in a folder beside this program (goal under 10 ms).\n"
      "engine check: the program's engine output by output against std::mt19937_64 (\"engine\n"
      "check\" for --only).\n");
  return refusedRight && same && sameEngine ? 0 : 1;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  using namespace quarnel;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--child") {
    if (args[1] == "run" && args.size() == 7) {
      const std::size_t index = std::stoul(args[2]);
      if (index >= std::size(kCases)) return 2;
      return ChildRun(kCases[index], args[3] == "scan", static_cast<unsigned>(std::stoul(args[4])),
                      args[5], static_cast<unsigned>(std::stoul(args[6])));
    }
    if (args[1] == "steps" && args.size() == 3) return ChildSteps(args[2]);
    if (args[1] == "press" && args.size() == 4) return ChildPress(args[2], std::stoi(args[3]));
    if (args[1] == "floor" && args.size() == 3) return ChildFloor(std::stoull(args[2]));
    if (args[1] == "engine" && (args.size() == 3 || args.size() == 4)) {
      return ChildEngine(std::stoull(args[2]), args.size() == 4 && args[3] == "standard");
    }
    if (args[1] == "engine-check" && args.size() == 4) {
      return ChildEngineCheck(std::stoull(args[2]), static_cast<unsigned>(std::stoul(args[3])));
    }
    if (args[1] == "over" && args.size() == 3) return ChildOverLimit(args[2]);
    return Usage();
  }
  double budget = 10;
  std::vector<std::string> only;
  std::vector<unsigned> threadCounts = {1, 2, 4, 12};
  bool runsTable = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--threads-only") {
      runsTable = false;
      continue;
    }
    if (args[i] == "--scan-budget" && i + 1 < args.size()) {
      budget = std::atof(args[++i].c_str());
    } else if (args[i] == "--threads" && i + 1 < args.size()) {
      threadCounts.clear();
      std::stringstream list(args[++i]);
      for (std::string n; std::getline(list, n, ',');) {
        if (std::atoi(n.c_str()) < 1) return Usage();
        threadCounts.push_back(static_cast<unsigned>(std::atoi(n.c_str())));
      }
      if (threadCounts.empty()) return Usage();
    } else if (args[i] == "--only" && i + 1 < args.size()) {
      only.push_back(args[++i]);
    } else {
      return Usage();
    }
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return Parent(self, budget, only, threadCounts, runsTable);
}
