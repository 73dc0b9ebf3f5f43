#include "mapgen/cluster.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "mapgen/covered_cells.h"
#include "mapgen/placement.h"
#include "mapgen/random.h"
#include "mapgen/shuffle.h"
#include "report/lines.h"

namespace quarnel {
namespace {

// The list is made room for in one go up to this many lines; a larger cluster grows it.
constexpr std::int64_t kMaxReservedLines = std::int64_t{1} << 20;
// More than the bytes of any line a cluster writes (about 100 at most): the room made for
// the lines (room never written takes no memory).
constexpr std::int64_t kRoomPerLine = 192;

enum class Spacing { World, Planet };

// One cluster under construction: its lines, the next number and where it lies; with
// indexes of the positions of its lines when the spacing tests use them.
struct Cluster {
  const ClusterContext& context;
  PackedLines* list;
  std::int32_t number;
  double cx, cy, rc;
  std::string owner_tag;
  // One index per spacing, each with cells fit for its threshold, and one table of covered
  // polar cells per spacing; all or none.
  SpacingIndex* worldIndex;
  SpacingIndex* planetIndex;
  CoveredCells* worldCells;
  CoveredCells* planetCells;
  const ClusterOptions& options;
  RaceOutcome outcome;
  // Set once the worlds are placed: no world is placed after the uninhabited planets, so
  // those go into the planet index only.
  bool worldsPlaced = false;
};

// Where the generator asks for the position of its next planet, spaced from every planet
// already in the list: through the index, or by the scan over the lines.
void PlaceSpaced(Cluster* cluster, Spacing spacing, Band band, double* x, double* y) {
  const ClusterContext& context = cluster->context;
  PlacementResult placed;
  if (cluster->worldIndex != nullptr) {
    const bool world = spacing == Spacing::World;
    const SpacingIndex& index = world ? *cluster->worldIndex : *cluster->planetIndex;
    CoveredCells& cells = world ? *cluster->worldCells : *cluster->planetCells;
    const double threshold = world ? context.worldSpacing : context.planetSpacing;
    placed = PlaceAroundIndexed(context.random, x, y, cluster->cx, cluster->cy, band.rmin,
                                band.rmax, index, threshold, cells);
  } else if (spacing == Spacing::World) {
    placed = PlaceWorld(context, x, y, cluster->list, cluster->rc, cluster->cx, cluster->cy,
                        band.rmin, band.rmax);
  } else {
    placed = PlacePlanet(context, x, y, cluster->list, cluster->rc, cluster->cx, cluster->cy,
                         band.rmin, band.rmax);
  }
  cluster->outcome.attempts += placed.attempts;
  if (!placed.spaced) ++cluster->outcome.unspaced;
}

// Names the planet (its draws come after those of its position and values), writes its
// line with the owner tag and appends it under the next number. False when the options'
// cancel flag is set afterwards.
bool AddPlanet(Cluster* cluster, std::string_view prefix, std::string_view tag, double x, double y,
               double size, double population, double industry, double resources) {
  PlanetFields planet;
  planet.number = cluster->number;
  planet.x = x;
  planet.y = y;
  planet.name = MakePlanetName(cluster->context.random, prefix);
  planet.size = size;
  planet.population = population;
  planet.industry = industry;
  planet.resources = resources;
  planet.production = std::string(PlanetProduction);
  planet.l = 0.75 * industry + 0.25 * population;
  const std::string text = FormatPlanetLine(PlanetLineKind::Full, planet);
  cluster->list->AppendBuilt([&](std::string& bytes) {
    bytes.append(text).append(1, ' ').append(tag);
    return true;
  });
  if (cluster->worldIndex != nullptr) {
    if (!cluster->worldsPlaced) cluster->worldIndex->AddLine(cluster->list->back());
    cluster->planetIndex->AddLine(cluster->list->back());
  }
  ++cluster->number;
  ++cluster->outcome.planets;
  if (cluster->options.afterPlanet) cluster->options.afterPlanet();
  return cluster->options.cancel == nullptr ||
         !cluster->options.cancel->load(std::memory_order_relaxed);
}

bool AddHomeWorld(Cluster* cluster, double x, double y) {
  return AddPlanet(cluster, "HW", cluster->owner_tag, x, y, HomeWorldSize, HomeWorldPopulation,
                   HomeWorldIndustry, HomeWorldResources);
}

bool AddDaughterWorld(Cluster* cluster, double x, double y) {
  return AddPlanet(cluster, "DW", cluster->owner_tag, x, y, DaughterWorldSize,
                   DaughterWorldPopulation, DaughterWorldIndustry, DaughterWorldResources);
}

// The planets of the cluster after the checks, in their order; false when cancelled.
bool MakePlanets(Cluster* cluster, std::int32_t countHW, std::int32_t countDW,
                 const std::int32_t (&uninhabitedCounts)[5]) {
  const double rc = cluster->rc;
  const Band ring = WorldRing(rc);
  double x = 0, y = 0;

  if (countHW > 0) {
    if (!AddHomeWorld(cluster, cluster->cx, cluster->cy)) return false;
    if (countDW > 0) {
      PlaceSpaced(cluster, Spacing::World, ring, &x, &y);
      if (!AddDaughterWorld(cluster, x, y)) return false;
    }
  } else {
    if (!AddDaughterWorld(cluster, cluster->cx, cluster->cy)) return false;
  }
  for (std::int32_t i = 1; i < countHW; ++i) {
    PlaceSpaced(cluster, Spacing::World, ring, &x, &y);
    if (!AddHomeWorld(cluster, x, y)) return false;
  }
  for (std::int32_t i = 1; i < countDW; ++i) {
    PlaceSpaced(cluster, Spacing::World, ring, &x, &y);
    if (!AddDaughterWorld(cluster, x, y)) return false;
  }

  const std::array<UninhabitedKind, 5> kinds = UninhabitedKinds(rc);
  cluster->worldsPlaced = true;
  const std::string uninhabited_tag = OwnerTag(kUninhabited);
  RandomSource& random = cluster->context.random;
  for (int k = 0; k < 5; ++k) {
    const UninhabitedKind& kind = kinds[k];
    for (std::int32_t i = 0; i < uninhabitedCounts[k]; ++i) {
      PlaceSpaced(cluster, Spacing::Planet, kind.band, &x, &y);
      const double size = RandomReal(random, kind.size_lo, kind.size_hi);
      const double resources = RandomReal(random, kind.resources_lo, kind.resources_hi);
      if (!AddPlanet(cluster, kind.prefix, uninhabited_tag, x, y, size, 0, 0, resources)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

double MaxBandRadius(double rc) { return rc * 7 / 8; }

Band WorldRing(double rc) { return {rc / 4, rc / 2}; }

std::array<UninhabitedKind, 5> UninhabitedKinds(double rc) {
  return {{
      {"S", {rc * 4 / 5, MaxBandRadius(rc)}, 1500, 2500, 0.1, 3},
      {"B", {rc * 2 / 3, rc * 4 / 5}, 1000, 2000, 1, 10},
      {"N", {1, rc * 2 / 3}, 1, 1000, 1, 10},
      {"R", {1, rc / 2}, 1, 500, 5, 25},
      {"T", {0, MaxBandRadius(rc)}, 0, 10, 0.1, 1},
  }};
}

std::string MakePlanetName(RandomSource& random, std::string_view prefix) {
  const std::string a = IntToPadded(RandomInt(random, 100, 9999), 4, '0');
  const std::string b = IntToPadded(RandomInt(random, 10, 99), 2, '0');
  std::string name(prefix);
  name += '-';
  name += a;
  name += '-';
  name += b;
  return name;
}

bool GenerateCluster(RandomSource& random, std::string_view owner, std::int32_t startNumber,
                     double cx, double cy, double rc, const ClusterCounts& counts, PackedLines* list,
                     const ClusterOptions& options) {
  if (options.outcome != nullptr) *options.outcome = RaceOutcome{};
  if (startNumber < 1) startNumber = 1;
  if (list == nullptr) return false;
  list->clear();
  if (counts.hw <= 0 && counts.dw <= 0) return false;
  // A cluster size that is not a finite number is refused like one below the minimum.
  if (!std::isfinite(rc) || rc < MinClusterSize) return false;

  const ClusterContext context{random, WorldSpacingFor(rc), PlanetSpacingFor(rc)};

  std::int64_t lines = 0;
  for (std::int32_t count :
       {counts.hw, counts.dw, counts.s, counts.b, counts.n, counts.r, counts.t}) {
    lines += std::max<std::int32_t>(count, 0);
  }
  const std::int64_t reserved = std::min<std::int64_t>(lines, kMaxReservedLines);
  list->reserve(static_cast<std::size_t>(reserved), static_cast<std::size_t>(reserved * kRoomPerLine));

  std::optional<SpacingIndex> worldIndex, planetIndex;
  std::optional<CoveredCells> worldCells, planetCells;
  if (options.search == SpacingSearch::kIndexed) {
    worldIndex.emplace(rc, context.worldSpacing);
    planetIndex.emplace(rc, context.planetSpacing);
    worldCells.emplace(rc, cx, cy, MaxBandRadius(rc), context.worldSpacing);
    planetCells.emplace(rc, cx, cy, MaxBandRadius(rc), context.planetSpacing);
  }
  Cluster cluster{context,
                  list,
                  startNumber,
                  cx,
                  cy,
                  rc,
                  OwnerTag(owner),
                  worldIndex ? &*worldIndex : nullptr,
                  planetIndex ? &*planetIndex : nullptr,
                  worldCells ? &*worldCells : nullptr,
                  planetCells ? &*planetCells : nullptr,
                  options,
                  {}};
  const bool made = MakePlanets(&cluster, counts.hw, counts.dw,
                                {counts.s, counts.b, counts.n, counts.r, counts.t});
  if (options.outcome != nullptr) *options.outcome = cluster.outcome;
  if (!made) {
    list->clear();
    return false;
  }
  return true;
}

}  // namespace quarnel
