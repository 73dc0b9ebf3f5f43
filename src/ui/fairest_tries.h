// The fairest of several maps for one press of the button: each try made from the press's
// seed and the seeds after it, scored, and the lowest score kept.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mapgen/map.h"
#include "run/session.h"
#include "settings/settings.h"

namespace quarnel {

// One try of a press: its number (from 1), the seed its map was made from, and the balance
// score of that map's figures (none when it has no score, such as a map without planets).
struct TryScore {
  int tryNumber = 0;
  std::uint64_t seed = 0;
  std::optional<double> score;
};

// The balance score of a run's map with R = its cluster size, as the figures of the panel
// give it (credited value).
std::optional<double> ScoreOfRunMap(const Settings& used, const GeneratedMap& map);

// The map step of a press with `tries` maps (GenerateAndSave's makeMap): the fairest of
// them by GenerateFairest over TrySeed(seed, k), each made by GenerateRunMap with `options`
// and scored by ScoreOfRunMap (a map without a score counts as the least fair), so the
// lowest score wins and the earliest of equal ones. While the maps are made the gauge goes
// from 0 to 24 and the planets placed count over all the tries. Every try's score is put
// into *scores in try order (those made before a dropped one when the run is dropped).
// The step keeps `scores` and copies of options and callbacks; the caller keeps *scores
// alive until the run has ended.
MapStep FairestOfTriesStep(int tries, std::uint64_t seed, const RunOptions& options,
                           const RunCallbacks& callbacks, std::vector<TryScore>* scores);

}  // namespace quarnel
