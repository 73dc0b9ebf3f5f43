#include "mapgen/covered_cells.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "mapgen/random.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUARNEL_COVERED_AVX2 1
#endif

namespace quarnel {
namespace {

// Rings are this many to a threshold, and sectors are as wide at the outer radius: every
// point of a cell is then within about a twelfth of the threshold of the cell's middle.
// Finer cells lose less of each disc to their size but take more spacing tests to learn;
// this is about the fastest for clusters of a thousand to the limit.
constexpr double kCellsPerThreshold = 12;
constexpr int kMaxRings = 1024;
constexpr int kMaxSectors = 4096;

// The margin, relative to the largest magnitude the cluster's numbers reach (its centre's
// coordinates, its radius and the period). Every rounding on the way from (angle, r) to the
// distance of the spacing test, and to this table's own distance of the cell's middle, is
// below a few thousand units in the last place of that magnitude (the WrapCoord steps, at
// most kMaxPeriods of them, dominate), which is below 1e-12 of it; the margin is a thousand
// times more, and still no more than a hundred-thousandth of a threshold (which is at least
// a fifth of the period).
constexpr double kRelativeMargin = 1e-9;

#ifdef QUARNEL_COVERED_AVX2

// What the vectors need of a table, each number as CellOf uses it.
struct VectorTable {
  const std::uint8_t* covered;  // with three bytes more after the last cell's
  int sectors, rings;
  double sectorsPerRadian, ringsPerUnit;
};

// The pairs of outputs of two attempts as (angle, radius, angle, radius), turned into their
// reals exactly as EngineRandom::UnitOf and RealFromUnit do: the top 53 bits of an output o
// times 2^-53 is m 2^-52 + b 2^-53 with m its top 52 bits (exactly 1.m - 1) and b the bit
// below them, each step exact; then lo + u (hi - lo) in a multiplication and an addition,
// and hi where that is above hi.
struct Avx2Reals {
  __m256d lo, diff, hi;
};

__attribute__((target("avx2"))) inline __m256d RealsOf(__m256i outputs, const Avx2Reals& range) {
  const __m256i one = _mm256_set1_epi64x(0x3FF0000000000000);
  const __m256i halfUnit = _mm256_set1_epi64x(0x3CA0000000000000);  // 2^-53
  const __m256d top =
      _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(outputs, 12), one)),
                    _mm256_castsi256_pd(one));
  // b moved to the sign bit chooses 2^-53 or zero.
  const __m256d half = _mm256_blendv_pd(_mm256_setzero_pd(), _mm256_castsi256_pd(halfUnit),
                                        _mm256_castsi256_pd(_mm256_slli_epi64(outputs, 52)));
  const __m256d unit = _mm256_add_pd(top, half);
  const __m256d real = _mm256_add_pd(range.lo, _mm256_mul_pd(unit, range.diff));
  // min(hi, real) is hi when hi < real, else real.
  return _mm256_min_pd(range.hi, real);
}

// The sector and ring of two attempts, (sector, ring, sector, ring), before the clamp to the
// last: the whole part of each real times the cells per radian (unit).
__attribute__((target("avx2"))) inline __m128i WholeParts(const std::uint64_t* outputs,
                                                         const Avx2Reals& range, __m256d scale) {
  const __m256i drawn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(outputs));
  return _mm256_cvttpd_epi32(_mm256_mul_pd(RealsOf(drawn, range), scale));
}

// The vectors' form of OpenAttempts, eight attempts at a time, for a band that lies in the
// table (so that CellOf finds a cell for every attempt, the reads past the last attempt's
// outputs too: whatever they hold turns into reals of the band).
__attribute__((target("avx2"))) void OpenAttemptsAvx2(const VectorTable& t,
                                                      const std::uint64_t* outputs,
                                                      std::size_t attempts, double rmin,
                                                      double rmax, std::uint64_t* open) {
  // The last block of eight reads at most 14 outputs past the last attempt's.
  static_assert(Mt64::kReadAhead >= 14);
  const Avx2Reals range{_mm256_setr_pd(0, rmin, 0, rmin),
                        _mm256_setr_pd(CoveredCells::kTurn, rmax - rmin, CoveredCells::kTurn,
                                       rmax - rmin),
                        _mm256_setr_pd(CoveredCells::kTurn, rmax, CoveredCells::kTurn, rmax)};
  const __m256d scale =
      _mm256_setr_pd(t.sectorsPerRadian, t.ringsPerUnit, t.sectorsPerRadian, t.ringsPerUnit);
  const __m256i last = _mm256_setr_epi32(t.sectors - 1, t.rings - 1, t.sectors - 1, t.rings - 1,
                                         t.sectors - 1, t.rings - 1, t.sectors - 1, t.rings - 1);
  const __m256i weight = _mm256_setr_epi32(1, t.sectors, 1, t.sectors, 1, t.sectors, 1, t.sectors);
  const __m256i lowByte = _mm256_set1_epi32(0xFF);
  const int* marks = reinterpret_cast<const int*>(t.covered);
  for (std::size_t i = 0; i < attempts; i += 8) {
    const std::uint64_t* at = outputs + 2 * i;
    // Attempts 0 to 3 and 4 to 7 as (sector, ring) pairs, then ring * sectors + sector.
    const __m256i low = _mm256_set_m128i(WholeParts(at + 4, range, scale),
                                         WholeParts(at, range, scale));
    const __m256i high = _mm256_set_m128i(WholeParts(at + 12, range, scale),
                                          WholeParts(at + 8, range, scale));
    const __m256i sums =
        _mm256_hadd_epi32(_mm256_mullo_epi32(_mm256_min_epi32(low, last), weight),
                          _mm256_mullo_epi32(_mm256_min_epi32(high, last), weight));
    // hadd gives the cells of attempts 0 1 4 5 2 3 6 7; put them in order.
    const __m256i cells = _mm256_permute4x64_epi64(sums, 0b11011000);
    // Four bytes from each cell's mark on, the first of them its mark.
    const __m256i mark = _mm256_and_si256(_mm256_i32gather_epi32(marks, cells, 1), lowByte);
    auto bits = static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpeq_epi32(mark, _mm256_setzero_si256())))));
    if (attempts - i < 8) bits &= (std::uint64_t{1} << (attempts - i)) - 1;
    open[i / 64] |= bits << (i % 64);
  }
}

#endif

}  // namespace

CoveredCells::CoveredCells(double period, double cx, double cy, double maxRadius, double threshold)
    : period_(period),
      cx_(cx),
      cy_(cy),
      maxRadius_(maxRadius),
      threshold_(threshold),
      covered_(kPadding, 0) {
  const double reach = std::max(std::fabs(cx), std::fabs(cy)) + maxRadius;
  enabled_ = std::isfinite(period) && std::isfinite(cx) && std::isfinite(cy) &&
             std::isfinite(maxRadius) && std::isfinite(threshold) && period > 0 && threshold > 0 &&
             maxRadius > 0 && reach <= kMaxPeriods * period;
  if (!enabled_) return;
  margin_ = kRelativeMargin * (reach + period);
  const double cell = threshold / kCellsPerThreshold;
  rings_ = static_cast<int>(std::clamp(std::ceil(maxRadius / cell), 1.0, double{kMaxRings}));
  sectors_ =
      static_cast<int>(std::clamp(std::ceil(kTurn * maxRadius / cell), 1.0, double{kMaxSectors}));
  ringWidth_ = maxRadius / rings_;
  sectorWidth_ = kTurn / sectors_;
  ringsPerUnit_ = rings_ / maxRadius;
  sectorsPerRadian_ = sectors_ / kTurn;
  covered_.assign(static_cast<std::size_t>(rings_) * sectors_ + kPadding, 0);
  witnesses_.resize(static_cast<std::size_t>(rings_) * sectors_);
  midCos_.resize(sectors_);
  midSin_.resize(sectors_);
  for (int s = 0; s < sectors_; ++s) {
    const double mid = SectorMiddle(s);
    midCos_[s] = std::cos(mid);
    midSin_[s] = std::sin(mid);
  }
}

CoveredCells::Bounds CoveredCells::BoundsOf(int cell) const {
  const int ring = cell / sectors_;
  const int sector = cell % sectors_;
  // The last ring and sector reach the ends of the ranges, where CellOf puts the tops.
  return {ring * ringWidth_, ring + 1 == rings_ ? maxRadius_ : (ring + 1) * ringWidth_,
          sector * sectorWidth_, sector + 1 == sectors_ ? kTurn : (sector + 1) * sectorWidth_};
}

void CoveredCells::OpenAttemptsPortable(const std::uint64_t* outputs, std::size_t attempts,
                                        double rmin, double rmax, std::uint64_t* open) const {
  for (std::size_t i = 0; i < attempts; ++i) {
    const double angle = RealFromUnit(EngineRandom::UnitOf(outputs[2 * i]), 0, kTurn);
    const double r = RealFromUnit(EngineRandom::UnitOf(outputs[2 * i + 1]), rmin, rmax);
    if (!Covered(CellOf(angle, r))) open[i / 64] |= std::uint64_t{1} << (i % 64);
  }
}

void CoveredCells::OpenAttempts(const std::uint64_t* outputs, std::size_t attempts, double rmin,
                                double rmax, Mt64::Refill form,
                                std::uint64_t (&open)[kOpenWords]) const {
  for (std::uint64_t& word : open) word = 0;
#ifdef QUARNEL_COVERED_AVX2
  // A band in [0, maxRadius] gives radii in the table: rmin + u (rmax - rmin) is at least
  // rmin, and never above rmax.
  if (enabled_ && form == Mt64::Refill::kAvx2 && Mt64::Runs(form) && rmin >= 0 &&
      rmax <= maxRadius_) {
    const VectorTable table{covered_.data(), sectors_, rings_, sectorsPerRadian_, ringsPerUnit_};
    OpenAttemptsAvx2(table, outputs, attempts, rmin, rmax, open);
    return;
  }
#else
  (void)form;
#endif
  OpenAttemptsPortable(outputs, attempts, rmin, rmax, open);
}

bool CoveredCells::Cover(int cell, double px, double py) {
  if (!enabled_ || cell < 0 || cell >= cells()) return false;
  std::uint8_t& mark = covered_[static_cast<std::size_t>(cell)];
  if (mark != 0) return true;
  if (!(px >= 0 && px <= period_ && py >= 0 && py <= period_)) return false;
  Witness& witness = witnesses_[static_cast<std::size_t>(cell)];
  const float fx = static_cast<float>(px), fy = static_cast<float>(py);
  if (fx == witness.x && fy == witness.y) return false;  // tested already
  const int sector = cell % sectors_;
  // A point (r, a) of the cell [r0, r1] x [a0, a1] is within |r - rm| + r |a - am| of its
  // middle (rm, am), and so within (r1 - r0) / 2 + r1 (a1 - a0) / 2.
  const auto [r0, r1, a0, a1] = BoundsOf(cell);
  const double rm = RingMiddle(cell / sectors_);
  const double reach = (r1 - r0) / 2 + r1 * ((a1 - a0) / 2);
  // The middle's distance to the planet on the torus.
  // The middle brought near [0, period]: a whole number of periods taken off, within a few
  // units in the last place of the cluster's reach (far within the margin) of what fmod
  // gives, at a fraction of its cost; the gap below takes a value a little outside as well.
  auto wrapped = [this](double v) { return v - std::floor(v / period_) * period_; };
  auto gap = [this](double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, period_ - d);
  };
  const double gx = gap(wrapped(cx_ + rm * midCos_[sector]), px);
  const double gy = gap(wrapped(cy_ + rm * midSin_[sector]), py);
  const double middle = std::sqrt(gx * gx + gy * gy);
  if (middle + reach + margin_ < threshold_) {
    mark = 1;
    ++coveredCount_;
    return true;
  }
  witness = {fx, fy, threshold_ - margin_ - middle};
  return false;
}

}  // namespace quarnel
