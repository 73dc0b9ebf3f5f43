// Mirrored clusters: every race's cluster a copy of Race001's, turned to face its partner as
// Race001's faces Race002.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "mapgen/cluster.h"
#include "mapgen/map.h"
#include "report/lines.h"
#include "text/text.h"

namespace quarnel {

// A linear map of the plane, applied to a planet's offset from its cluster centre:
// (x, y) -> (xx x + xy y, yx x + yy y).
struct Turn {
  double xx, xy, yx, yy;
};

// The direction in which race `race` (1 to 12) looks towards its pair partner in the layout
// of the cluster centres, for a positive pair offset: (-1, 1) for Race001, (1, -1) for
// Race002, (1, 1) for Race003, …, (-1, 0) for Race009 and Race011, (1, 0) for Race010 and
// Race012. A negative offset turns every direction round, which changes no turn between
// them, and a zero offset (both centres of a pair on one point) keeps them defined.
struct Facing {
  int x, y;
};
Facing FacingOf(int race);

// The turn that takes Race001's cluster to race `race`'s: for the first race of a pair the
// rotation taking Race001's facing to the race's own; for the second the first's rotation
// followed by the reflection across the line halfway between the two centres, so that the
// pair mirror each other. Race001's is the identity. Every turn but the 45° rotations of
// Race009 to Race012 has entries -1, 0 and 1 only, so it moves hundredths to hundredths
// exactly.
Turn MirrorTurn(int race);

// The cluster of race `race` (2 to 12) around (cx, cy) copied from `first`, Race001's lines
// as GenerateCluster made them around (firstX, firstY): line for line in the same order,
// each planet's offset from the centre (as written, in hundredths) turned by
// MirrorTurn(race), its kind, size, population, industry and resources kept, its name
// drawn afresh from `random` (the two numbers of MakePlanetName, planet by planet, nothing
// else) and its owner tag the race's for worlds. Clears *list first. Returns false, with the
// list emptied, when *cancel becomes true.
bool MirrorCluster(const PackedLines& first, double firstX, double firstY, int race, double cx,
                   double cy, RandomSource& random, PackedLines* list,
                   const std::atomic<bool>* cancel = nullptr);

// Fills clusters[1] to clusters[11] from clusters[0] with MirrorCluster, race r drawing its
// names from StreamSeed(seed, r), on up to `threads` threads; every count gives the same
// lines. outcomes[r] becomes Race001's planets and unspaced placements, with no attempts.
// `centres` are the twelve cluster centres, race 1 first. Returns false when *cancel became
// true (the lists are then to be dropped).
bool MirrorClusters(const std::array<Centre, kRaces>& centres, std::uint64_t seed,
                    unsigned threads, std::array<PackedLines, kRaces>& clusters,
                    std::array<RaceOutcome, kRaces>& outcomes,
                    const std::atomic<bool>* cancel = nullptr);

}  // namespace quarnel
