// A cluster's table of polar cells around its centre that the spacing discs of planets
// already placed cover, so that a placement attempt falling in one is known to fail its
// spacing test without computing its position.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "mapgen/mt64.h"

namespace quarnel {

// The cells split the radii [0, maxRadius] into rings and the angles [0, 2 pi] into equal
// sectors. A cell is marked covered only when one planet lies nearer than the threshold to
// every point of it by a margin far above every rounding on the way: the polar offset, the
// wrapping of the candidate into the period, the distance on the torus and the cell lookup
// itself. So for an attempt (angle, r) in a covered cell, the spacing test of the position
// cx + r cos(angle), cy + r sin(angle) against the same planets fails, in every case; cells
// never lose their mark (planets are only added).
class CoveredCells {
 public:
  // The table of a cluster around (cx, cy) whose spacing test uses `threshold` on the torus
  // of `period`. It stays off (no cell is ever covered, CellOf gives kNoCell) unless every
  // number is finite, period and threshold are positive, and every position of the cluster
  // lies within kMaxPeriods periods of the origin (so WrapCoord brings it into the period in
  // far fewer than its 1001 steps).
  CoveredCells(double period, double cx, double cy, double maxRadius, double threshold);

  static constexpr int kNoCell = -1;
  static constexpr double kTurn = 6.283185307179586;  // 2 pi, the top of the angle range
  // How far from the origin, in periods, a cluster may reach for the table to be on.
  static constexpr double kMaxPeriods = 500;

  bool enabled() const { return enabled_; }

  // The cell of an attempt with angle in [0, 2 pi] and r in [0, maxRadius]; kNoCell when the
  // table is off or (angle, r) lies outside those ranges.
  int CellOf(double angle, double r) const {
    if (!enabled_ || !(angle >= 0 && angle <= kTurn && r >= 0 && r <= maxRadius_)) {
      return kNoCell;
    }
    int sector = static_cast<int>(angle * sectorsPerRadian_);
    int ring = static_cast<int>(r * ringsPerUnit_);
    if (sector >= sectors_) sector = sectors_ - 1;
    if (ring >= rings_) ring = rings_ - 1;
    return ring * sectors_ + sector;
  }

  // Whether the cell is marked covered; false for kNoCell or any other number of no cell.
  bool Covered(int cell) const {
    return static_cast<std::size_t>(cell) < covered_.size() - kPadding &&
           covered_[static_cast<std::size_t>(cell)] != 0;
  }

  // Which of `attempts` placement attempts (at most kMaxBlockAttempts) fall in cells not
  // covered: attempt i draws outputs[2 i] and outputs[2 i + 1] of an EngineRandom, its angle
  // RandomReal(0, kTurn) and its radius RandomReal(rmin, rmax) made of them as that source
  // makes them, and bit i % 64 of open[i / 64] is set when !Covered(CellOf(angle, radius)).
  // rmax - rmin must be positive, so that the radius is drawn. kAvx2 (where Mt64::Runs it)
  // takes eight attempts at a time in 256-bit vectors, with the same operations on the same
  // numbers, and may read the Mt64::kReadAhead outputs after the last attempt's (as an
  // engine's Buffered outputs allow); every form gives the same bits.
  static constexpr std::size_t kMaxBlockAttempts = Mt64::kStateWords / 2;
  static constexpr std::size_t kOpenWords = (kMaxBlockAttempts + 63) / 64;
  void OpenAttempts(const std::uint64_t* outputs, std::size_t attempts, double rmin, double rmax,
                    Mt64::Refill form, std::uint64_t (&open)[kOpenWords]) const;

  // Marks the cell covered when the planet at (px, py), a position as the spacing test reads
  // it back already brought into [0, period] by WrapCoord, lies nearer than the threshold,
  // less the margin, to every point of the cell. Returns whether the cell is covered now.
  // A position outside [0, period] (one WrapCoord could not bring in) covers nothing.
  // A planet that does not cover the cell becomes its witness: the planet that the part of
  // the cell nearest its middle fails against (see Witnessed); the cell's last witness is not
  // tested again.
  bool Cover(int cell, double px, double py);

  // True when the attempt (angle, r) of the cell (not kNoCell) lies so near the cell's middle
  // that its witness is nearer than the threshold, less the margin, to it, by the same bound
  // Cover takes for the whole cell: so its spacing test fails, as for a covered cell.
  bool Witnessed(int cell, double angle, double r) const {
    const Witness& w = witnesses_[static_cast<std::size_t>(cell)];
    if (!(w.slack > 0)) return false;
    const int ring = cell / sectors_;
    const int sector = cell - ring * sectors_;
    return std::fabs(r - RingMiddle(ring)) + r * std::fabs(angle - SectorMiddle(sector)) < w.slack;
  }

  // The ranges of a cell (not kNoCell): CellOf puts (angle, r) into it for a0 <= angle < a1
  // and r0 <= r < r1, the last sector and ring with their tops, up to the rounding of the
  // lookup at the edges.
  struct Bounds {
    double r0, r1, a0, a1;
  };
  Bounds BoundsOf(int cell) const;

  // How many cells the table has, and how many of them are covered.
  int cells() const { return rings_ * sectors_; }
  int covered() const { return coveredCount_; }

 private:
  // The middles of a ring and of a sector.
  double RingMiddle(int ring) const {
    const double r1 = ring + 1 == rings_ ? maxRadius_ : (ring + 1) * ringWidth_;
    return (ring * ringWidth_ + r1) / 2;
  }
  double SectorMiddle(int sector) const { return (sector + 0.5) * sectorWidth_; }

  void OpenAttemptsPortable(const std::uint64_t* outputs, std::size_t attempts, double rmin,
                            double rmax, std::uint64_t* open) const;

  double period_;
  double cx_, cy_;
  double maxRadius_;
  double threshold_;
  double margin_ = 0;
  bool enabled_ = false;
  int rings_ = 1, sectors_ = 1;
  double ringWidth_ = 0, sectorWidth_ = 0;
  double ringsPerUnit_ = 0, sectorsPerRadian_ = 0;
  int coveredCount_ = 0;
  // One mark per cell, and kPadding more that are never set, so that the vectors may read
  // the four bytes from any cell's mark on.
  static constexpr std::size_t kPadding = 4;
  std::vector<std::uint8_t> covered_;
  // Per cell, the last planet found nearer than the threshold to an attempt in it that did
  // not cover it (as floats, to know it again), and how far from the cell's middle an
  // attempt's bound may reach for that planet to be surely nearer than the threshold to it:
  // the threshold less the margin and the middle's distance to the planet; 0 for none.
  struct Witness {
    float x = std::numeric_limits<float>::quiet_NaN(), y = x;
    double slack = 0;
  };
  std::vector<Witness> witnesses_;
  // Per sector, the cosine and sine of its middle angle.
  std::vector<double> midCos_, midSin_;
};

}  // namespace quarnel
