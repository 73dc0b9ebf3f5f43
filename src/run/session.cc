#include "run/session.h"

#include <algorithm>
#include <utility>

#include "mapgen/random.h"

namespace quarnel {
namespace {

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The gauge of one run: it moves by two for each step of the report. During the clusters it
// takes of their 24 points the share of the map's planets placed so far, and at least 2 for
// each cluster finished, so that a run on many threads, whose clusters all finish near the
// end, still moves it; it never goes back, and stands at 24 when the clusters are made.
class Gauge {
 public:
  explicit Gauge(const RunCallbacks& callbacks) : callbacks_(callbacks) {}
  void Advance() { Set(value_ + 2); }
  void Set(int value) {
    value_ = value;
    if (callbacks_.progress) callbacks_.progress(value);
  }

  void ClusterDone() { RaiseDuringClusters(2 * ++clustersDone_); }
  void Placed(std::int64_t placed, std::int64_t total) {
    if (total <= 0) return;
    RaiseDuringClusters(
        static_cast<int>(kClustersEnd * std::clamp<std::int64_t>(placed, 0, total) / total));
  }
  // Every cluster is made (a refused one too).
  void ClustersMade() { RaiseDuringClusters(kClustersEnd); }

 private:
  static constexpr int kClustersEnd = 2 * kRaces;

  void RaiseDuringClusters(int value) {
    value = std::min(value, kClustersEnd);
    if (value > value_) Set(value);
  }

  const RunCallbacks& callbacks_;
  int value_ = 0;
  int clustersDone_ = 0;
};

// The values the run works with: refused over the limit before anything is stored, then as
// the settings file gives them back, checked again (the file may have changed between the
// two steps).
Settings SettingsForRun(const RunRequest& request, FileSystem& files) {
  RefuseOverPlanetLimit(request.entered);
  const Settings used = request.settingsFile
                            ? StoreAndReloadSettingsFile(*request.settingsFile, request.entered, files)
                            : AsStored(request.entered);
  RefuseOverPlanetLimit(used);
  return used;
}

// The report of the map, assembled and saved (unless the request keeps it), into outcome.
void AssembleAndSave(const RunRequest& request, const Settings& used, GeneratedMap map,
                     FileSystem& files, const RunOptions& options, const RunCallbacks& callbacks,
                     Gauge& gauge, RunOutcome& outcome) {
  ReportSteps steps;
  steps.afterStep = [&gauge] { gauge.Advance(); };
  steps.players = &outcome.lists.players;
  steps.cancel = callbacks.cancel;
  steps.threads = options.threads;
  outcome.lists.report = AssembleReport(used, map, steps);
  outcome.lists.planets = std::move(map.planets);
  if (Cancelled(callbacks.cancel)) return;
  if (!request.saveReport) {
    outcome.completed = true;
    return;
  }
  const std::string path =
      request.reportFile ? *request.reportFile : ReportPath(request.reportFolder, used.NameGame);
  if (!SaveReport(path, outcome.lists.report, files, callbacks.cancel)) return;
  gauge.Set(100);
  outcome.completed = true;
  outcome.reportPath = path;
  outcome.confirmation = "Ok. -> " + path;
}

}  // namespace

StartUp StartSession(const std::string& programFolder, const std::string& userSettingsFolder,
                     FileSystem& files) {
  StartUp start;
  start.settingsFolder = ChooseFolder(programFolder, userSettingsFolder, files);
  // What a save killed in an earlier start left behind.
  files.RemoveStaleTemporaries(start.settingsFolder);
  start.settings = LoadSettings(start.settingsFolder, files);
  try {
    StoreSettings(start.settingsFolder, start.settings, files);
  } catch (const FileError& e) {
    start.storeError = e;
  }
  return start;
}

std::uint64_t TrySeed(std::uint64_t seed, int k) {
  return k <= 1 ? seed : StreamSeed(seed, static_cast<unsigned>(k - 2));
}

GeneratedMap GenerateRunMap(const Settings& settings, std::uint64_t seed,
                            const RunOptions& options, const RunCallbacks& callbacks,
                            const std::function<void()>& onClusterDone) {
  GenerateOptions generate;
  generate.threads = options.threads;
  generate.search = options.search;
  generate.cancel = callbacks.cancel;
  generate.progressInterval = options.messageInterval;
  generate.onClusterDone = onClusterDone;
  generate.onPlanetsPlaced = callbacks.planetsPlaced;
  generate.mirror = options.mirror;
  return GenerateMap(settings, seed, generate);
}

FairestMap GenerateFairest(int tries, std::uint64_t seed,
                           const std::function<GeneratedMap(int k, std::uint64_t seed)>& makeMap,
                           const std::function<double(int k, const GeneratedMap& map)>& score,
                           const std::function<void(int k)>& kept) {
  FairestMap best;
  for (int k = 1; k <= tries; ++k) {
    GeneratedMap map = makeMap(k, TrySeed(seed, k));
    if (map.cancelled) return {k, 0, std::move(map)};
    const double value = score(k, map);
    // Strictly lower only: of equal scores the earliest stays.
    if (best.tryNumber == 0 || value < best.score) {
      best = {k, value, std::move(map)};
      if (kept) kept(k);
    }
  }
  return best;
}

RunOutcome GenerateAndSave(const RunRequest& request, FileSystem& files,
                           const RunOptions& options, const RunCallbacks& callbacks,
                           const MapStep& makeMap) {
  RunOutcome outcome;
  outcome.seed = request.seed;
  const Settings used = SettingsForRun(request, files);
  outcome.used = used;
  outcome.empty = WhyNoPlanets(used);
  outcome.estimatedUnspaced = EstimateUnspaced(used);

  // The map: the clusters (the gauge follows the planets placed), the shuffle.
  Gauge gauge(callbacks);
  RunCallbacks clusters = callbacks;
  clusters.planetsPlaced = [&gauge, &callbacks](std::int64_t placed, std::int64_t total) {
    gauge.Placed(placed, total);
    if (callbacks.planetsPlaced) callbacks.planetsPlaced(placed, total);
  };
  GeneratedMap map = makeMap ? makeMap(used)
                             : GenerateRunMap(used, request.seed, options, clusters,
                                              [&gauge] { gauge.ClusterDone(); });
  outcome.seed = map.seed;
  outcome.races = map.races;
  if (map.cancelled) return outcome;
  // A map made by the caller's step moved no gauge: it stands where the clusters leave it.
  gauge.ClustersMade();
  if (callbacks.planetsPlaced) {
    callbacks.planetsPlaced(static_cast<std::int64_t>(map.planets.size()), PlannedPlanets(used));
  }
  gauge.Advance();

  AssembleAndSave(request, used, std::move(map), files, options, callbacks, gauge, outcome);
  return outcome;
}

RunRequest Button2Request(const RunFields& fields, const RunPaths& paths,
                          const RunOptions& options, const RunCallbacks& callbacks) {
  if (callbacks.progress) callbacks.progress(0);

  // The seed, before anything else: a text that is no seed changes nothing.
  RunRequest request;
  if (std::all_of(fields.seed.begin(), fields.seed.end(), IsBlank)) {
    request.seed = options.freshSeed ? options.freshSeed() : FreshSeed();
  } else {
    const std::optional<std::uint64_t> seed = ParseSeed(fields.seed);
    if (!seed) throw RunError(Refusal::kBadSeed);
    request.seed = *seed;
  }

  request.entered = SettingsFromFields(fields);
  if (TrimSpaces(fields[setting::NameGame]).empty() && callbacks.blankNameReplaced) {
    callbacks.blankNameReplaced(request.entered.NameGame);
  }
  request.settingsFile = SettingsPath(paths.settingsFolder);
  request.reportFolder = paths.reportFolder;
  return request;
}

RunOutcome Button2Run(const RunFields& fields, const RunPaths& paths, FileSystem& files,
                      const RunOptions& options, const RunCallbacks& callbacks) {
  return GenerateAndSave(Button2Request(fields, paths, options, callbacks), files, options,
                         callbacks);
}

}  // namespace quarnel
