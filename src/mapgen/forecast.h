// What a map's settings will make, told before the map is made: why it would have no planet
// at all, and about how many placements will find no position that keeps the spacing.
#pragma once

#include "values/values.h"

namespace quarnel {

// Why the settings make no planet: the cluster generator refuses every cluster when the
// races have neither home nor daughter worlds, or when the cluster size is below
// MinClusterSize (a cluster size that is not a finite number counts as below). Both false
// when the map gets its planets.
struct EmptyMapCauses {
  bool noWorlds = false;         // CountHW <= 0 and CountDW <= 0
  bool clusterTooSmall = false;  // Rc < MinClusterSize
  bool Any() const { return noWorlds || clusterTooSmall; }
};
EmptyMapCauses WhyNoPlanets(const Settings& settings);

// An estimate of the placements of the whole map (all twelve clusters) that will find no
// position keeping the spacing in their 501 attempts; 0 for a map without planets.
//
// It follows one cluster's placements in their order on the torus of period Rc, where the
// spacing is measured, cut into cells: each band spreads its attempts over the cells as the
// polar draw does (uniform in angle and radius), and the planets placed so far are an
// expected number per cell. For a placement, a cell is free in the share that the random
// packing of discs of the spacing leaves at the expected number of planets nearer than the
// spacing (no room left once about 2.19 of them are, where such packings jam); the band's
// free share f gives the chance (1 - f)^501 that every attempt fails. Placements of one kind
// are taken in up to 64 batches. The same settings always give the same estimate; it takes
// a few milliseconds at the most.
double EstimateUnspaced(const Settings& settings);

}  // namespace quarnel
