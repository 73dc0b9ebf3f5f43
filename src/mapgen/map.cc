#include "mapgen/map.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "mapgen/mirror.h"
#include "mapgen/random.h"
#include "mapgen/shuffle.h"

namespace quarnel {
namespace {

// A cluster adds its planets to the shared count in steps of this many.
constexpr std::int64_t kPlacedStep = 256;

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// Hands back to the system the memory the threads of the clusters and of the shuffle freed
// and the allocator kept (freed blocks between blocks in use), so that what the caller makes
// next (the report) does not come on top of it. Only with the GNU C library; a few
// milliseconds.
void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

// The clusters of one map being made by a few worker threads, and what the calling thread
// learns of them.
class ClusterWork {
 public:
  // Makes the clusters of races 1 to `races`.
  ClusterWork(const Settings& settings, std::uint64_t seed, const GenerateOptions& options,
              int races)
      : races_(races),
        settings_(settings),
        seed_(seed),
        options_(options),
        centres_(ClusterCentres(settings.SizeMap, settings.Rc, settings.Kc)) {}

  // Makes every cluster on `threads` workers while the calling thread passes on the
  // progress; rethrows what a worker or a progress call threw, once every worker is done.
  void Run(unsigned threads) {
    workerCount_ = threads;
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back([this] { Work(); });
    std::exception_ptr reportFailure;
    try {
      Report();
    } catch (...) {
      reportFailure = std::current_exception();
      stop_.store(true);
    }
    for (auto& worker : workers) worker.join();
    if (reportFailure) std::rethrow_exception(reportFailure);
    if (failure_) std::rethrow_exception(failure_);
  }

  bool stopped() const { return stop_.load(); }
  std::array<PackedLines, kRaces>& clusters() { return clusters_; }
  const std::array<RaceOutcome, kRaces>& outcomes() const { return outcomes_; }

 private:
  // A worker: takes the next race until none is left.
  void Work() {
    for (;;) {
      const int race = next_.fetch_add(1);
      if (race >= races_ || stop_.load(std::memory_order_relaxed)) break;
      try {
        MakeCluster(race);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        stop_.store(true);
      }
      {
        std::lock_guard lock(mutex_);
        ++finished_;
      }
      changed_.notify_one();
    }
    {
      std::lock_guard lock(mutex_);
      ++idle_;
    }
    changed_.notify_one();
  }

  void MakeCluster(int race) {  // race from 0
    EngineRandom random(StreamSeed(seed_, static_cast<unsigned>(race + 1)));
    std::int64_t unreported = 0;
    ClusterOptions cluster;
    cluster.search = options_.search;
    cluster.cancel = &stop_;
    cluster.outcome = &outcomes_[race];
    cluster.afterPlanet = [this, &unreported] {
      if (++unreported == kPlacedStep) {
        placed_.fetch_add(unreported, std::memory_order_relaxed);
        unreported = 0;
      }
      if (Cancelled(options_.cancel)) stop_.store(true, std::memory_order_relaxed);
    };
    const Settings& s = settings_;
    const Centre centre = centres_[race];
    // The lines grow in a list of this thread's own: the twelve lists of clusters_ lie side
    // by side, and each line added writes its list's ends.
    PackedLines lines;
    GenerateCluster(random, RaceName(race + 1), 1, centre.x, centre.y, s.Rc, CountsOf(s), &lines,
                    cluster);
    clusters_[race] = std::move(lines);
    placed_.fetch_add(unreported, std::memory_order_relaxed);
  }

  // The calling thread: a call for each finished cluster, and the planets placed at every
  // interval, until every worker is idle.
  void Report() {
    const std::int64_t total = PlannedPlanets(settings_);
    const auto interval = options_.progressInterval;
    auto due = std::chrono::steady_clock::now() + interval;
    int reported = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait_until(lock, due, [&] { return finished_ > reported || idle_ == workers(); });
      while (reported < finished_) {
        ++reported;
        if (Cancelled(options_.cancel)) stop_.store(true);
        if (stop_.load()) continue;
        lock.unlock();
        if (options_.onClusterDone) options_.onClusterDone();
        lock.lock();
      }
      if (idle_ == workers()) break;
      if (std::chrono::steady_clock::now() >= due) {
        lock.unlock();
        if (Cancelled(options_.cancel)) stop_.store(true);
        if (options_.onPlanetsPlaced && !stop_.load()) {
          options_.onPlanetsPlaced(placed_.load(std::memory_order_relaxed), total);
        }
        lock.lock();
        due = std::chrono::steady_clock::now() + interval;
      }
    }
  }

  unsigned workers() const { return workerCount_; }

  const int races_;
  const Settings& settings_;
  const std::uint64_t seed_;
  const GenerateOptions& options_;
  const std::array<Centre, kRaces> centres_;
  std::array<PackedLines, kRaces> clusters_;
  std::array<RaceOutcome, kRaces> outcomes_{};
  std::atomic<int> next_{0};
  // Added to by every worker now and then, so on a cache line apart from the flag that
  // every worker reads for each planet.
  alignas(64) std::atomic<std::int64_t> placed_{0};
  alignas(64) std::atomic<bool> stop_{false};
  unsigned workerCount_ = 1;
  // Guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  int finished_ = 0;
  unsigned idle_ = 0;
  std::exception_ptr failure_;
};

}  // namespace

std::int64_t PlannedPlanets(const Settings& s) {
  std::int64_t perRace = 0;
  for (std::int32_t count :
       {s.CountHW, s.CountDW, s.CountS, s.CountB, s.CountN, s.CountR, s.CountT}) {
    if (count > 0) perRace += count;
  }
  return kRaces * perRace;
}

std::array<Centre, kRaces> ClusterCentres(double sizeMap, double rc, double kc) {
  const double q = sizeMap / 4, h = sizeMap / 2, t = sizeMap / 2 + sizeMap / 4;
  const double k = kc * rc;
  std::array<Centre, kRaces> centres = {{
      {q + k, q - k},
      {q - k, q + k},
      {t - k, q - k},
      {t + k, q + k},
      {t + k, t - k},
      {t - k, t + k},
      {q + k, t + k},
      {q - k, t - k},
      {h + k, h},
      {h - k, h},
      {k, 0},
      {-k, 0},
  }};
  // With a zero k, -k is -0.0, which would be written "-0.00" beside its partner's "0.00".
  // Adding +0.0 turns -0.0 into 0.0 and leaves every other value as it is.
  for (Centre& centre : centres) {
    centre.x += 0.0;
    centre.y += 0.0;
  }
  return centres;
}

unsigned ThreadsFor(unsigned requested) {
  if (requested > 0) return requested;
  const unsigned hardware = std::thread::hardware_concurrency();
  return std::clamp(hardware, 1u, static_cast<unsigned>(kRaces));
}

GeneratedMap GenerateMap(const Settings& settings, std::uint64_t seed,
                         const GenerateOptions& options) {
  GeneratedMap map;
  map.seed = seed;
  const unsigned threads = ThreadsFor(options.threads);

  // Mirrored: race 1's cluster alone, then the copies of it.
  const int made = options.mirror ? 1 : kRaces;
  ClusterWork work(settings, seed, options, made);
  const unsigned clusterThreads = std::min(threads, static_cast<unsigned>(made));
  work.Run(clusterThreads);
  map.races = work.outcomes();
  const auto cancelled = [&] { return work.stopped() || Cancelled(options.cancel); };
  if (cancelled()) {
    map.cancelled = true;
    return map;
  }
  if (options.mirror) {
    if (!MirrorClusters(ClusterCentres(settings.SizeMap, settings.Rc, settings.Kc), seed,
                        threads, work.clusters(), map.races, options.cancel)) {
      map.cancelled = true;
      return map;
    }
    for (int race = 2; race <= kRaces && options.onClusterDone; ++race) options.onClusterDone();
  }

  // The shuffle: keys from their own stream, their order, the lines put in it and numbered
  // (the clusters' lines taken in race order, each cluster let go once its lines are copied).
  std::optional<WorkerPool> ownPool;
  WorkerPool& pool = options.pool != nullptr ? *options.pool : ownPool.emplace(threads);
  EngineRandom random(StreamSeed(seed, kShuffleStream));
  std::vector<std::int32_t> keys;
  std::vector<std::uint32_t> order;
  const std::function<void()> steps[] = {
      [&] {
        std::size_t lines = 0;
        for (const PackedLines& cluster : work.clusters()) lines += cluster.size();
        keys = DrawKeys(random, lines);
      },
      [&] {
        order = KeyedOrder(work.clusters(), keys, pool);
        std::vector<std::int32_t>().swap(keys);
      },
      [&] { map.planets = PutInOrderNumbered(work.clusters(), order, pool); },
  };
  for (const auto& step : steps) {
    if (Cancelled(options.cancel)) {
      map.planets = PlanetList();
      map.cancelled = true;
      return map;
    }
    step();
    if (options.afterShuffleStep) options.afterShuffleStep();
  }
  std::vector<std::uint32_t>().swap(order);
  ReleaseFreedMemory();
  return map;
}

ClusterCounts CountsOf(const Settings& s) {
  return {s.CountHW, s.CountDW, s.CountS, s.CountB, s.CountN, s.CountR, s.CountT};
}

std::array<std::int64_t, kRaces> UnspacedPerRace(const std::array<RaceOutcome, kRaces>& races) {
  std::array<std::int64_t, kRaces> unspaced{};
  for (std::size_t r = 0; r < unspaced.size(); ++r) unspaced[r] = races[r].unspaced;
  return unspaced;
}

}  // namespace quarnel
