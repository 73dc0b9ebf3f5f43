// The cluster generator: one race's worlds and uninhabited planets as tagged planet lines.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "mapgen/random.h"
#include "text/packed_lines.h"
#include "text/text.h"

namespace quarnel {

inline constexpr double HomeWorldSize = 1000.0;
inline constexpr double HomeWorldPopulation = 1000.0;
inline constexpr double HomeWorldIndustry = 1000.0;
inline constexpr double HomeWorldResources = 10.0;
inline constexpr double DaughterWorldSize = 500.0;
inline constexpr double DaughterWorldPopulation = 500.0;
inline constexpr double DaughterWorldIndustry = 500.0;
inline constexpr double DaughterWorldResources = 10.0;
inline constexpr std::string_view PlanetProduction = "Drive";
inline constexpr double MinClusterSize = 20.0;

// A band of radii [rmin, rmax) around the cluster centre.
struct Band {
  double rmin, rmax;
};

// An uninhabited kind: its name prefix, its band and the ranges of its size and resources.
struct UninhabitedKind {
  std::string_view prefix;
  Band band;
  double size_lo, size_hi;
  double resources_lo, resources_hi;
};

// The top of the outermost bands (S and T), and so of every radius a placement draws.
double MaxBandRadius(double rc);

// The ring [rc / 4, rc / 2) of the worlds placed off the centre.
Band WorldRing(double rc);

// The uninhabited kinds of a cluster of size rc in the order they are placed: S, B, N, R, T.
std::array<UninhabitedKind, 5> UninhabitedKinds(double rc);

// prefix + "-" + four digits (0100..9998) + "-" + two digits (10..98), drawn from `random`
// in that order.
std::string MakePlanetName(RandomSource& random, std::string_view prefix);

// How a spacing test finds the planets near a candidate. Both give the same clusters from
// the same draws: kScan reads every line of the list back at every test, kIndexed keeps the
// positions read back from the lines in a SpacingIndex.
enum class SpacingSearch { kIndexed, kScan };

// What making one race's cluster took.
struct RaceOutcome {
  std::int64_t planets = 0;   // lines made
  std::int64_t unspaced = 0;  // placements whose 501 attempts all failed (the last one used)
  std::int64_t attempts = 0;  // placement attempts drawn (the world at the centre draws none)
};

struct ClusterOptions {
  SpacingSearch search = SpacingSearch::kIndexed;
  // Called after each planet's line is added to the list, when set.
  std::function<void()> afterPlanet;
  // When set and true after a planet, the call stops: the list is cleared and the result
  // is false.
  const std::atomic<bool>* cancel = nullptr;
  // When set, receives the figures of the cluster (zeros for a refused call).
  RaceOutcome* outcome = nullptr;
};

// The planets of one race's cluster by kind, in the settings keys' order: home and daughter
// worlds, then Super, Big, Normal, Rich and Trash planets. A count below 1 makes none.
struct ClusterCounts {
  std::int32_t hw = 0, dw = 0, s = 0, b = 0, n = 0, r = 0, t = 0;
};

// Clears *list and fills it with the cluster around (cx, cy): worlds, then S, B, N, R, T
// planets, each a Full planet line + " " + its OwnerTag, numbered from startNumber (at least
// 1), every draw from `random`, the spacings WorldSpacingFor(rc) and PlanetSpacingFor(rc).
// Returns false, leaving the list empty and drawing nothing, when counts.hw <= 0 and
// counts.dw <= 0 or rc < MinClusterSize; false and nothing else for an absent list.
bool GenerateCluster(RandomSource& random, std::string_view owner, std::int32_t startNumber,
                     double cx, double cy, double rc, const ClusterCounts& counts, PackedLines* list,
                     const ClusterOptions& options = {});

}  // namespace quarnel
