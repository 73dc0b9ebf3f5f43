#include "run/session.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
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

// At most this many bytes of the report wait for the writer at one time.
constexpr std::size_t kQueuedReportBytes = std::size_t{2} << 20;

// The report's final lines written into a file's sink, each followed by CR LF, on a thread
// of their own while the rest of the report is still being assembled. The sink is used by
// that thread alone until Finish or the destructor has returned.
class ReportStream {
 public:
  explicit ReportStream(FileSink& sink) : sink_(sink), thread_([this] { Write(); }) {}
  ~ReportStream() { Close(); }
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;

  // Queues the lines of the report before finalLines that were not queued yet; waits while
  // the writer is more than kQueuedReportBytes behind. Nothing more once a write failed.
  void Lines(const PackedLines& report, std::size_t finalLines) {
    std::string bytes;
    for (; queued_ < finalLines; ++queued_) bytes.append(report[queued_]).append("\r\n");
    if (bytes.empty()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ < kQueuedReportBytes || failure_; });
    if (failure_) return;
    waiting_ += bytes.size();
    chunks_.push_back(std::move(bytes));
    changed_.notify_all();
  }

  // Waits until every line queued is written, and the writer is gone.
  void Close() {
    Stop();
    if (thread_.joinable()) thread_.join();
  }

  // Close, then rethrows what a write threw.
  void Finish() {
    Close();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }

  void Write() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !chunks_.empty() || stopping_; });
      if (chunks_.empty()) return;
      const std::string bytes = std::move(chunks_.front());
      chunks_.pop_front();
      lock.unlock();
      std::exception_ptr failure;
      try {
        sink_.Write(bytes);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      waiting_ -= bytes.size();
      changed_.notify_all();
      if (failure) {
        failure_ = failure;
        chunks_.clear();
        return;
      }
    }
  }

  FileSink& sink_;
  std::size_t queued_ = 0;  // lines of the report queued so far (the assembling thread's)
  // Guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> chunks_;
  std::size_t waiting_ = 0;  // bytes in chunks_
  bool stopping_ = false;
  std::exception_ptr failure_;  // set once, then read after the join
  std::thread thread_;
};

// The report of the map, assembled and saved (unless the request keeps it), into outcome.
// The report file is written while the report is assembled; a failure to make or write it
// is thrown once the report is assembled, as a save after the assembly would have thrown it.
void AssembleAndSave(const RunRequest& request, const Settings& used, GeneratedMap map,
                     FileSystem& files, const RunOptions& options, const RunCallbacks& callbacks,
                     Gauge& gauge, RunOutcome& outcome) {
  ReportSteps steps;
  steps.afterStep = [&gauge] { gauge.Advance(); };
  steps.players = &outcome.lists.players;
  steps.cancel = callbacks.cancel;
  steps.threads = options.threads;
  if (!request.saveReport) {
    outcome.lists.report = AssembleReport(used, map, steps);
    outcome.lists.planets = std::move(map.planets);
    outcome.completed = !Cancelled(callbacks.cancel);
    return;
  }
  const std::string path =
      request.reportFile ? *request.reportFile : ReportPath(request.reportFolder, used.NameGame);
  bool assembled = false;
  const auto assemble = [&](ReportSteps& with) {
    outcome.lists.report = AssembleReport(used, map, with);
    outcome.lists.planets = std::move(map.planets);
    assembled = true;
  };
  bool saved = false;
  try {
    saved = ReplaceFile(
        path,
        [&](FileSink& sink) {
          ReportStream stream(sink);
          ReportSteps streamed = steps;
          streamed.linesFinal = [&stream](const PackedLines& report, std::size_t finalLines) {
            stream.Lines(report, finalLines);
          };
          assemble(streamed);
          if (!Cancelled(callbacks.cancel)) {
            stream.Lines(outcome.lists.report, outcome.lists.report.size());
            stream.Finish();
          }
          stream.Close();
          if (Cancelled(callbacks.cancel)) sink.Abandon();
        },
        files);
  } catch (const FileError&) {
    if (assembled) throw;
    // The file could not be made: the report is assembled all the same before the error.
    assemble(steps);
    if (Cancelled(callbacks.cancel)) return;
    throw;
  }
  if (!saved) return;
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
