#include "mapgen/forecast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mapgen/cluster.h"
#include "mapgen/placement.h"
#include "report/lines.h"

namespace quarnel {
namespace {

// Cells along each axis of the torus.
constexpr int kCells = 24;
// Samples of a band's polar draw: radii × angles.
constexpr int kRadiusSamples = 96;
constexpr int kAngleSamples = 192;
// The placements of one kind are taken in at most this many batches.
constexpr int kMaxBatches = 64;
// A random packing of discs of diameter d jams when they cover 0.547 of the plane; the
// expected number of centres nearer than d to a point is then 4 × 0.547.
constexpr double kJammed = 4 * 0.547;

// One cluster's expected planets per cell of its torus, the cluster centre in the middle of
// cell (0, 0).
class TorusCells {
 public:
  explicit TorusCells(double period) : period_(period), planets_(kCells * kCells, 0.0) {
    for (int j = 0; j < kAngleSamples; ++j) {
      const double angle = kFullTurn * (j + 0.5) / kAngleSamples;
      cos_[j] = std::cos(angle);
      sin_[j] = std::sin(angle);
    }
  }

  void AddAtCentre() { planets_[0] += 1; }

  // Places `count` planets of the band with the spacing `spacing`; returns the expected
  // number of them that keep no spacing.
  double Place(Band band, double spacing, std::int64_t count) {
    const std::vector<double> draws = BandShare(band);
    const std::vector<int> near = CellsNearerThan(spacing);
    const std::int64_t batches = std::min<std::int64_t>(count, kMaxBatches);
    double unspaced = 0;
    for (std::int64_t b = 0; b < batches; ++b) {
      const double planets = static_cast<double>(count * (b + 1) / batches - count * b / batches);
      unspaced += planets * PlaceBatch(draws, near, spacing, planets);
    }
    return unspaced;
  }

 private:
  int CellOf(double v) const {
    const int cell = static_cast<int>(std::floor(v / period_ * kCells + 0.5)) % kCells;
    return cell < 0 ? cell + kCells : cell;
  }

  // The share of a band's attempts that falls into each cell.
  std::vector<double> BandShare(Band band) const {
    std::vector<double> share(kCells * kCells, 0.0);
    const double width = band.rmax > band.rmin ? band.rmax - band.rmin : 0.0;
    const double weight = 1.0 / (kRadiusSamples * kAngleSamples);
    for (int i = 0; i < kRadiusSamples; ++i) {
      const double r = band.rmin + width * (i + 0.5) / kRadiusSamples;
      for (int j = 0; j < kAngleSamples; ++j) {
        share[CellOf(r * sin_[j]) * kCells + CellOf(r * cos_[j])] += weight;
      }
    }
    return share;
  }

  // The offsets (dy × kCells + dx, each in [0, kCells)) of the cells whose middles lie
  // nearer than `spacing` to the middle of cell (0, 0) on the torus.
  std::vector<int> CellsNearerThan(double spacing) const {
    std::vector<int> offsets;
    const double cell = period_ / kCells;
    for (int dy = 0; dy < kCells; ++dy) {
      for (int dx = 0; dx < kCells; ++dx) {
        const double gx = std::min(dx, kCells - dx) * cell, gy = std::min(dy, kCells - dy) * cell;
        if (std::hypot(gx, gy) < spacing) offsets.push_back(dy * kCells + dx);
      }
    }
    return offsets;
  }

  // Adds `planets` placements drawn by `draws`; returns the chance that one of them keeps
  // no spacing.
  double PlaceBatch(const std::vector<double>& draws, const std::vector<int>& near,
                    double spacing, double planets) {
    std::vector<double> free(kCells * kCells, 0.0);
    double freeShare = 0, room = 0;
    for (int c = 0; c < kCells * kCells; ++c) {
      if (draws[c] == 0) continue;
      double nearby = 0;
      const int cy = c / kCells, cx = c % kCells;
      for (int offset : near) {
        const int y = (cy + offset / kCells) % kCells, x = (cx + offset % kCells) % kCells;
        nearby += planets_[y * kCells + x];
      }
      free[c] = nearby >= kJammed ? 0.0 : std::pow(1 - nearby / kJammed, kJammed);
      freeShare += draws[c] * free[c];
      room += std::max(0.0, kJammed - nearby);
    }
    freeShare = std::clamp(freeShare, 0.0, 1.0);
    // The planets that still fit into the band, as many more as would jam it.
    const double cell = period_ / kCells;
    room *= cell * cell / (kFullTurn / 2 * spacing * spacing);
    const double unspaced =
        std::max(std::pow(1 - freeShare, kPlacementAttempts), std::exp(-room));
    for (int c = 0; c < kCells * kCells; ++c) {
      if (draws[c] == 0) continue;
      // Kept: where the free share is; not kept: the last attempt, where it is not.
      const double kept = freeShare > 0 ? draws[c] * free[c] / freeShare : 0.0;
      const double last = freeShare < 1 ? draws[c] * (1 - free[c]) / (1 - freeShare) : 0.0;
      planets_[c] += planets * ((1 - unspaced) * kept + unspaced * last);
    }
    return unspaced;
  }

  double period_;
  std::vector<double> planets_;
  std::array<double, kAngleSamples> cos_, sin_;  // of the sampled angles
};

}  // namespace

EmptyMapCauses WhyNoPlanets(const Settings& s) {
  EmptyMapCauses causes;
  causes.noWorlds = s.CountHW <= 0 && s.CountDW <= 0;
  causes.clusterTooSmall = !std::isfinite(s.Rc) || s.Rc < MinClusterSize;
  return causes;
}

double EstimateUnspaced(const Settings& s) {
  if (WhyNoPlanets(s).Any()) return 0;
  const double rc = s.Rc;
  const auto positive = [](std::int32_t count) { return std::int64_t{std::max(count, 0)}; };
  // Worlds off the centre: the first daughter world when a home world is at the centre,
  // the further home and daughter worlds.
  const std::int64_t ringWorlds = (s.CountHW > 0 && s.CountDW > 0 ? 1 : 0) +
                                  std::max<std::int64_t>(positive(s.CountHW) - 1, 0) +
                                  std::max<std::int64_t>(positive(s.CountDW) - 1, 0);
  TorusCells cells(rc);
  cells.AddAtCentre();
  double unspaced = 0;
  if (ringWorlds > 0) unspaced += cells.Place(WorldRing(rc), WorldSpacingFor(rc), ringWorlds);
  const std::int32_t counts[] = {s.CountS, s.CountB, s.CountN, s.CountR, s.CountT};
  const auto kinds = UninhabitedKinds(rc);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (counts[k] > 0) unspaced += cells.Place(kinds[k].band, PlanetSpacingFor(rc), counts[k]);
  }
  return kRaces * unspaced;
}

}  // namespace quarnel
