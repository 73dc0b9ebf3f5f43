// A whole map: the twelve clusters made at once, shuffled and numbered, from the settings and
// one seed. Nothing else: no window, no file.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "mapgen/cluster.h"
#include "mapgen/parallel.h"
#include "report/lines.h"
#include "report/planet_list.h"
#include "values/values.h"
#include "text/text.h"

namespace quarnel {

// The most planets a map has (12 races × the positive counts per race). More would not fit
// in memory or time, so a run refuses them before it generates anything.
inline constexpr std::int64_t kMaxPlanets = 1000000;

// 12 × the sum of the positive counts of `settings`: the planets of the map when every
// cluster is made (none are when the cluster size is below the minimum or the race has
// neither home nor daughter worlds).
std::int64_t PlannedPlanets(const Settings& settings);

struct Centre {
  double x, y;
};

// The centres of the twelve clusters, race 1 first, for a map of side sizeMap: six pairs,
// each split about a common point by k = kc × rc (along both axes about (q, q), (t, q),
// (t, t) and (q, t), along X only about (h, h) and (0, 0); q = size / 4, h = size / 2,
// t = 3 size / 4). A centre of -0.0 is given as 0.0.
std::array<Centre, kRaces> ClusterCentres(double sizeMap, double rc, double kc);

// The number of threads a thread count asks for: `requested`, or min(12, the hardware
// threads) for 0; at least 1.
unsigned ThreadsFor(unsigned requested);

struct GenerateOptions {
  // Threads making clusters (at most 12 are used for them) and sharing the shuffle;
  // 0: min(12, hardware threads). Every count gives the same map.
  unsigned threads = 0;
  // How the spacing tests find nearby planets; both give the same map.
  SpacingSearch search = SpacingSearch::kIndexed;
  // While the clusters are made, called every progressInterval with the planets placed so
  // far and the planets of the whole map (PlannedPlanets).
  std::function<void(std::int64_t placed, std::int64_t total)> onPlanetsPlaced;
  std::chrono::milliseconds progressInterval{50};
  // Called once as each cluster is finished (in the order they finish).
  std::function<void()> onClusterDone;
  // Called after each of the shuffle's three steps (the keys drawn, their order found, the
  // lines put in it and numbered), before the cancel flag is looked at again.
  std::function<void()> afterShuffleStep;
  // Threads for the steps after the clusters, kept for the caller's later steps; when
  // absent, a pool of `threads` threads is made for the call.
  WorkerPool* pool = nullptr;
  // When set and true, the generation stops soon (after the current planet of each
  // cluster, or between the steps of the shuffle) and the result is marked cancelled.
  const std::atomic<bool>* cancel = nullptr;
  // Mirrored clusters: Race001's cluster is made as always, every other race's is a copy
  // of it turned to face its partner (MirrorClusters), with names of its own.
  bool mirror = false;
};
// The calls of onPlanetsPlaced and onClusterDone are made on the thread that called
// GenerateMap, one at a time.

struct GeneratedMap {
  std::uint64_t seed = 0;
  // Every planet of the map, its line (without an owner tag) and its owner, in the final
  // order and numbered 1, 2, ... in that order.
  PlanetList planets;
  // What each race's cluster took, race 1 first.
  std::array<RaceOutcome, kRaces> races{};
  // The generation was stopped through the cancel flag: the planets are empty.
  bool cancelled = false;
};

// The planets per race of `settings` by kind, for each race's cluster.
ClusterCounts CountsOf(const Settings& settings);

// The placements of each race that kept no spacing (RaceOutcome::unspaced), race 1 first:
// the per-race figure the analysis of a run's map takes.
std::array<std::int64_t, kRaces> UnspacedPerRace(const std::array<RaceOutcome, kRaces>& races);

// The map of `settings` (values as read back from the settings file) for `seed`: the twelve
// clusters, race r drawn from the stream StreamSeed(seed, r) around ClusterCentres, then
// their lines in race order given keys from the stream StreamSeed(seed, kShuffleStream)
// (SetRandomKeys), sorted in text order and renumbered. With options.mirror races 2 to 12
// are copies of race 1's cluster (their streams draw only the names). The same settings and
// seed give the same lines on every thread count.
GeneratedMap GenerateMap(const Settings& settings, std::uint64_t seed,
                         const GenerateOptions& options = {});

}  // namespace quarnel
