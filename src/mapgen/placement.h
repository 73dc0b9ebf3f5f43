// Placement of planets at random polar offsets around a centre, kept apart on a torus.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "mapgen/covered_cells.h"
#include "mapgen/random.h"
#include "text/packed_lines.h"
#include "text/text.h"

namespace quarnel {

inline constexpr double kFullTurn = CoveredCells::kTurn;  // 2 pi, the top of the angle range
inline constexpr int kPlacementAttempts = 501;          // attempts of one placement

// The spacings of a cluster of size rc: rc / 5, raised to 10.0 for worlds and 5.0 for
// uninhabited planets when smaller. They travel with the cluster in its ClusterContext and
// are kept nowhere else: twelve clusters are made at once, each with its own spacings, so a
// module-wide "spacing of the last cluster" would be written by every thread, name no cluster
// in particular and be read by nothing; and state shared that way would make the same seed's
// map depend on the order the threads ran in as soon as anything read it.
double WorldSpacingFor(double rc);
double PlanetSpacingFor(double rc);

// What the placement of one cluster's planets works with: the source of its random draws
// and its two minimum spacings.
struct ClusterContext {
  RandomSource& random;
  double worldSpacing = 10.0;
  double planetSpacing = 5.0;
};

// How one placement went: the attempts it drew, and whether its position keeps the spacing
// (false when all 501 attempts failed and the last one was used).
struct PlacementResult {
  int attempts = 0;
  bool spaced = false;
};

// v brought into [0, period] by adding or subtracting period, at most 1001 steps; a value
// that needs more comes back as it stands after the 1001st step.
double WrapCoord(double period, double v);

// |a - b|, or period - |a - b| when that is smaller.
double AxisGap(double period, double a, double b);

// The distance of (x1, y1) and (x2, y2) on the torus of that period (coordinates wrapped
// with WrapCoord first): WrappedDistance of the four wrapped coordinates.
double SpacingDistance(double period, double x1, double y1, double x2, double y2);

// The distance on the torus of coordinates that WrapCoord has already been applied to: the
// AxisGap of each axis, then the root of the sum of their squares. No wrapping is done here,
// so a value WrapCoord could not bring into [0, period] is used as it came back.
double WrappedDistance(double period, double wx1, double wy1, double wx2, double wy2);

double PolarOffsetX(double r, double angle);  // r * cos(angle)
double PolarOffsetY(double r, double angle);  // r * sin(angle)

// Both offsets from one call of the C library's sincos, which gives the same bits as its
// separate cos and sin (a test checks this over the whole angle range), at the price of
// about one of them.
struct PolarOffsets {
  double x, y;
};
PolarOffsets PolarOffset(double r, double angle);

// True when (x, y) is at least the context's world (planet) spacing away from every planet
// line of the list whose number is 1 or more, positions read back from the lines; false for
// an absent list, true for an empty one.
bool HasWorldSpacing(const ClusterContext& context, const PackedLines* list, double period, double x,
                     double y);
bool HasPlanetSpacing(const ClusterContext& context, const PackedLines* list, double period, double x,
                      double y);

// The scan behind both: true when (x, y) is at least `threshold` away from every planet line
// of the list numbered 1 or more; false for an absent list, true for an empty one.
bool HasSpacing(const PackedLines* list, double period, double x, double y, double threshold);

// Up to 501 attempts at angle RandomReal(0, 2*pi) then radius RandomReal(rmin, rmax) around
// (cx, cy), drawn from the context's source; *x and *y hold the first position that keeps
// the context's world (planet) spacing, else the last attempt. The list is only read.
PlacementResult PlaceWorld(const ClusterContext& context, double* x, double* y,
                           const PackedLines* list, double period, double cx, double cy, double rmin,
                           double rmax);
PlacementResult PlacePlanet(const ClusterContext& context, double* x, double* y,
                            const PackedLines* list, double period, double cx, double cy, double rmin,
                            double rmax);

// The attempt loop behind both, with the spacing test given by the caller: up to 501
// attempts, angle drawn before radius; *x and *y hold the first attempt for which
// keepsSpacing(x, y) is true, else the last attempt.
template <typename KeepsSpacing>
PlacementResult PlaceAround(RandomSource& random, double* x, double* y, double cx, double cy,
                            double rmin, double rmax, KeepsSpacing&& keepsSpacing) {
  for (int attempt = 1; attempt <= kPlacementAttempts; ++attempt) {
    const double angle = RandomReal(random, 0, kFullTurn);
    const double r = RandomReal(random, rmin, rmax);
    *x = cx + PolarOffsetX(r, angle);
    *y = cy + PolarOffsetY(r, angle);
    if (keepsSpacing(*x, *y)) return {attempt, true};
  }
  return {kPlacementAttempts, false};
}

class SpacingIndex;

// PlaceAround with the spacing test of `index` for `threshold`, and the same result from the
// same draws in every case: each attempt still draws its angle and then its radius. An
// attempt whose (angle, radius) falls in a cell that `cells` knows to be covered fails
// without its position being computed; every other attempt, and attempt 501 always,
// computes its position with PolarOffset and asks the index, and the planet the index finds
// nearer covers the attempt's cell when it can. `cells` is the table of the same centre,
// period and threshold, and of radii up to at least rmax.
PlacementResult PlaceAroundIndexed(RandomSource& random, double* x, double* y, double cx, double cy,
                                   double rmin, double rmax, const SpacingIndex& index,
                                   double threshold, CoveredCells& cells);

// The positions of one cluster's planets as the spacing test reads them back from their
// lines, kept in cells of the torus so that a test looks only at the planets near the
// candidate. Its answers are those of HasSpacing over the same lines, in every case.
class SpacingIndex {
 public:
  // An empty index over the torus of `period`, with cells no smaller than maxThreshold; a
  // test with a larger threshold looks at every planet.
  SpacingIndex(double period, double maxThreshold);

  // Adds the planet of a line at the position ParsePlanetPosition reads from it; a line
  // numbered below 1 is left out, as the scan skips it.
  void AddLine(std::string_view line);

  // A position after WrapCoord.
  struct Wrapped {
    double x, y;
  };

  // True when (x, y) is at least `threshold` away from every planet added, with the
  // distances of SpacingDistance: the answer HasSpacing gives over the lines added.
  bool HasSpacing(double x, double y, double threshold) const {
    return !Closer(x, y, threshold).has_value();
  }

  // A planet added that is nearer than `threshold` to (x, y), with the distances of
  // SpacingDistance, as its position was wrapped; nullopt when there is none (HasSpacing).
  std::optional<Wrapped> Closer(double x, double y, double threshold) const;

  // How many planets were added.
  std::size_t size() const { return count_; }

 private:
  // The squared distances below which a planet is surely nearer than a threshold, and above
  // which it surely is not; between them the distance itself is compared.
  struct Bounds {
    double threshold, surelyNearer, surelyFarther;
  };
  bool InPeriod(double v) const { return 0 <= v && v <= period_; }
  int CellOf(double v) const;
  const Wrapped* AnyCloser(const std::vector<Wrapped>& points, Wrapped at,
                           const Bounds& bounds) const;
  const Wrapped* AnyCloserAnywhere(Wrapped at, const Bounds& bounds) const;

  double period_;
  double maxThreshold_;
  int cells_;            // per axis
  double cellsPerUnit_;  // cells_ / period_
  std::size_t count_ = 0;
  // Planets whose wrapped position lies in [0, period]², by cell (row-major).
  std::vector<std::vector<Wrapped>> grid_;
  // Planets that WrapCoord leaves outside the period (or not a number): looked at always.
  std::vector<Wrapped> outside_;
};

}  // namespace quarnel
