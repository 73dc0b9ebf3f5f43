/*
 * Makes several maps for one press, scores each and returns the fairest. GenerateFairest is given
 * two callables: one makes a try, the other scores it, records the score and moves the gauge.
 */
#include "ui/fairest_tries.h"

#include <limits>

#include "analysis/analysis.h"
#include "map/map.h"

namespace quarnel {

std::optional<double> ScoreOfRunMap(const Settings& used, const GeneratedMap& map) {
  const Map judged = MapFromRun(map.planets, used.SizeMap, used.Rc, UnspacedPerRace(map.races));
  return ComputeFigures(judged, DefaultRadius(judged)).balanceScore;
}

MapStep FairestOfTriesStep(int tries, std::uint64_t seed, const RunOptions& options,
                           const RunCallbacks& callbacks, std::vector<TryScore>* scores) {
  // Captures by copy, so the step can outlive this call; the inner lambdas refer to those copies
  // while it runs.
  return [=](const Settings& used) {
    scores->clear();
    const std::int64_t total = PlannedPlanets(used);
    const auto makeMap = [&](int k, std::uint64_t trySeed) {
      RunCallbacks each;
      each.cancel = callbacks.cancel;
      if (callbacks.planetsPlaced) {
        each.planetsPlaced = [&callbacks, k, tries, total](std::int64_t placed, std::int64_t) {
          // With 3 tries of 192 planets, 10 placed in try 2 are reported as 202 of 576.
          callbacks.planetsPlaced((k - 1) * total + placed, tries * total);
        };
      }
      return GenerateRunMap(used, trySeed, options, each);
    };
    const auto score = [&](int k, const GeneratedMap& map) {
      const std::optional<double> value = ScoreOfRunMap(used, map);
      scores->push_back({k, map.seed, value});
      // Two steps of the gauge for each of the twelve clusters, shared out over the tries.
      if (callbacks.progress) callbacks.progress(2 * (kRaces * k / tries));
      return value.value_or(std::numeric_limits<double>::infinity());
    };
    return GenerateFairest(tries, seed, makeMap, score).map;
  };
}

}  // namespace quarnel
