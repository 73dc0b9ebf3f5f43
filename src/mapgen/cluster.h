// The cluster generator: one race's worlds and uninhabited planets as tagged planet lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// prefix + "-" + four digits (0100..9998) + "-" + two digits (10..98), drawn in that order.
std::string MakePlanetName(std::string_view prefix);

// How a spacing test finds the planets near a candidate. Both give the same clusters from
// the same draws: kScan reads every line of the list back at every test, kIndexed keeps the
// positions read back from the lines in a SpacingIndex.
enum class SpacingSearch { kIndexed, kScan };

struct ClusterOptions {
  SpacingSearch search = SpacingSearch::kIndexed;
  // Called after each planet's line is added to the list, when set.
  std::function<void()> afterPlanet;
};

// Clears *list and fills it with the cluster around (cx, cy): worlds, then S, B, N, R, T
// planets, each a Full planet line + " " + its OwnerTag, numbered from startNumber (at least
// 1). Returns false, leaving the list empty and the spacings unchanged, when countHW <= 0 and
// countDW <= 0 or rc < MinClusterSize; false and nothing else for an absent list.
bool GenerateCluster(std::string_view owner, std::int32_t startNumber, double cx, double cy,
                     double rc, std::int32_t countHW, std::int32_t countDW, std::int32_t countS,
                     std::int32_t countB, std::int32_t countN, std::int32_t countR,
                     std::int32_t countT, TextLines* list);

// The same, with the spacing search and the per-planet call of `options`; the call above
// uses ClusterOptions{}.
bool GenerateCluster(std::string_view owner, std::int32_t startNumber, double cx, double cy,
                     double rc, std::int32_t countHW, std::int32_t countDW, std::int32_t countS,
                     std::int32_t countB, std::int32_t countN, std::int32_t countR,
                     std::int32_t countT, TextLines* list, const ClusterOptions& options);

}  // namespace quarnel
