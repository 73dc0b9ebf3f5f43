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
  const std::uint8_t* covered;
  int sectors, rings, outside;  // outside: the cell never covered
  double sectorsPerRadian, ringsPerUnit, maxRadius;
};

// Four attempts' pairs of outputs as two vectors of (angle, radius, angle, radius), the
// outputs of four attempts turned into their reals exactly as EngineRandom::UnitOf and
// RealFromUnit do: the top 53 bits of an output o times 2^-53 is m 2^-52 + b 2^-53 with m
// its top 52 bits (exactly 1.m - 1) and b the bit below them, each step exact; then lo + u
// (hi - lo) in a multiplication and an addition, and hi where that is above hi.
struct Avx2Reals {
  __m256d lo, diff, hi;
};

__attribute__((target("avx2"))) inline __m256d RealsOf(__m256i outputs, const Avx2Reals& range) {
  const __m256i one = _mm256_set1_epi64x(0x3FF0000000000000);
  const __m256i halfUnit = _mm256_set1_epi64x(0x3CA0000000000000);  // 2^-53
  const __m256d top =
      _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(outputs, 12), one)),
                    _mm256_castsi256_pd(one));
  const __m256i low = _mm256_and_si256(_mm256_srli_epi64(outputs, 11), _mm256_set1_epi64x(1));
  const __m256i half = _mm256_and_si256(_mm256_sub_epi64(_mm256_setzero_si256(), low), halfUnit);
  const __m256d unit = _mm256_add_pd(top, _mm256_castsi256_pd(half));
  const __m256d real = _mm256_add_pd(range.lo, _mm256_mul_pd(unit, range.diff));
  // min(hi, real) is hi when hi < real, else real (a real that is not a number included).
  return _mm256_min_pd(range.hi, real);
}

// The cells of two attempts whose reals are (angle, radius, angle, radius), as CellOf gives
// them, ring times sectors still to add to sector: their sectors and rings, each clamped to
// the last, and the mask of the attempts (bits 0 and 2) whose reals lie in the table.
struct Avx2Cells {
  __m256d top, scale;
  __m128i last, weight;
};

__attribute__((target("avx2"))) inline __m128i CellParts(__m256d reals, const Avx2Cells& table,
                                                        int* inside) {
  const __m256d in = _mm256_and_pd(_mm256_cmp_pd(reals, _mm256_setzero_pd(), _CMP_GE_OQ),
                                   _mm256_cmp_pd(reals, table.top, _CMP_LE_OQ));
  const int bits = _mm256_movemask_pd(in);
  *inside = bits & (bits >> 1) & 0b0101;
  const __m128i whole = _mm256_cvttpd_epi32(_mm256_mul_pd(reals, table.scale));
  return _mm_mullo_epi32(_mm_min_epi32(whole, table.last), table.weight);
}

__attribute__((target("avx2"))) std::size_t CoveredAttemptsAvx2(const VectorTable& t,
                                                                const std::uint64_t* outputs,
                                                                std::size_t attempts, double rmin,
                                                                double rmax) {
  const Avx2Reals range{_mm256_setr_pd(0, rmin, 0, rmin),
                        _mm256_setr_pd(CoveredCells::kTurn, rmax - rmin, CoveredCells::kTurn,
                                       rmax - rmin),
                        _mm256_setr_pd(CoveredCells::kTurn, rmax, CoveredCells::kTurn, rmax)};
  const Avx2Cells table{
      _mm256_setr_pd(CoveredCells::kTurn, t.maxRadius, CoveredCells::kTurn, t.maxRadius),
      _mm256_setr_pd(t.sectorsPerRadian, t.ringsPerUnit, t.sectorsPerRadian, t.ringsPerUnit),
      _mm_setr_epi32(t.sectors - 1, t.rings - 1, t.sectors - 1, t.rings - 1),
      _mm_setr_epi32(1, t.sectors, 1, t.sectors)};
  std::size_t i = 0;
  for (; i + 4 <= attempts; i += 4) {
    const auto* at = reinterpret_cast<const __m256i*>(outputs + 2 * i);
    int inside01 = 0, inside23 = 0;
    const __m128i parts01 = CellParts(RealsOf(_mm256_loadu_si256(at), range), table, &inside01);
    const __m128i parts23 =
        CellParts(RealsOf(_mm256_loadu_si256(at + 1), range), table, &inside23);
    alignas(16) std::int32_t cells[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(cells), _mm_hadd_epi32(parts01, parts23));
    const int inside = (inside01 & 1) | (inside01 >> 1) | ((inside23 & 1) << 2) |
                       ((inside23 >> 2) << 3);
    int covered = 0;
    for (int j = 0; j < 4; ++j) {
      const int cell = (inside >> j & 1) != 0 ? cells[j] : t.outside;
      covered |= (t.covered[cell] != 0 ? 1 : 0) << j;
    }
    if (covered != 0b1111) return i + static_cast<std::size_t>(std::countr_one(
                                           static_cast<unsigned>(covered)));
  }
  return i;
}

#endif

}  // namespace

CoveredCells::CoveredCells(double period, double cx, double cy, double maxRadius, double threshold)
    : period_(period),
      cx_(cx),
      cy_(cy),
      maxRadius_(maxRadius),
      threshold_(threshold),
      covered_(1, 0) {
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
  covered_.assign(static_cast<std::size_t>(rings_) * sectors_ + 1, 0);
  midCos_.resize(sectors_);
  midSin_.resize(sectors_);
  for (int s = 0; s < sectors_; ++s) {
    const double mid = (s + 0.5) * sectorWidth_;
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

std::size_t CoveredCells::CoveredAttemptsPortable(const std::uint64_t* outputs, std::size_t from,
                                                  std::size_t attempts, double rmin,
                                                  double rmax) const {
  std::size_t i = from;
  for (; i < attempts; ++i) {
    const double angle = RealFromUnit(EngineRandom::UnitOf(outputs[2 * i]), 0, kTurn);
    const double r = RealFromUnit(EngineRandom::UnitOf(outputs[2 * i + 1]), rmin, rmax);
    if (!Covered(CellOf(angle, r))) break;
  }
  return i;
}

std::size_t CoveredCells::CoveredAttempts(const std::uint64_t* outputs, std::size_t attempts,
                                          double rmin, double rmax, Mt64::Refill form) const {
  if (!enabled_) return 0;
  std::size_t from = 0;
#ifdef QUARNEL_COVERED_AVX2
  if (form == Mt64::Refill::kAvx2 && Mt64::Runs(form)) {
    const VectorTable table{covered_.data(), sectors_,      rings_,   cells(),
                            sectorsPerRadian_, ringsPerUnit_, maxRadius_};
    from = CoveredAttemptsAvx2(table, outputs, attempts, rmin, rmax);
    // The vectors stop at the first attempt not covered, or before the last few.
    if (from + 4 <= attempts) return from;
  }
#else
  (void)form;
#endif
  return CoveredAttemptsPortable(outputs, from, attempts, rmin, rmax);
}

bool CoveredCells::Cover(int cell, double px, double py) {
  if (!enabled_ || cell < 0 || cell >= cells()) return false;
  std::uint8_t& mark = covered_[static_cast<std::size_t>(cell)];
  if (mark != 0) return true;
  if (!(px >= 0 && px <= period_ && py >= 0 && py <= period_)) return false;
  const int sector = cell % sectors_;
  // A point (r, a) of the cell [r0, r1] x [a0, a1] is within
  // |r - rm| + r |a - am| <= (r1 - r0) / 2 + r1 (a1 - a0) / 2 of its middle (rm, am).
  const auto [r0, r1, a0, a1] = BoundsOf(cell);
  const double rm = (r0 + r1) / 2;
  const double reach = (r1 - r0) / 2 + r1 * ((a1 - a0) / 2);
  // The middle's distance to the planet on the torus.
  auto wrapped = [this](double v) {
    const double w = std::fmod(v, period_);
    return w < 0 ? w + period_ : w;
  };
  auto gap = [this](double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, period_ - d);
  };
  const double gx = gap(wrapped(cx_ + rm * midCos_[sector]), px);
  const double gy = gap(wrapped(cy_ + rm * midSin_[sector]), py);
  if (std::sqrt(gx * gx + gy * gy) + reach + margin_ < threshold_) {
    mark = 1;
    ++coveredCount_;
    return true;
  }
  return false;
}

}  // namespace quarnel
