// Positions as the report writes them (two decimals), held as whole hundredths, and the
// exact comparisons of distances between them that the figures make: within R, the nearest
// home and its ties, closer than 1, the same position.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace quarnel {

// Hundredths up to this magnitude (coordinates up to about ±2.3·10^16) are compared exactly:
// a difference of two fits 63 bits, and a sum of two squares of differences 126.
inline constexpr std::int64_t kMaxExactHundredths = std::int64_t{1} << 61;

// A coordinate as the report writes it (two decimals, halves away from zero) in whole
// hundredths: 12.345 gives 1235. nullopt when it is not finite or its hundredths are beyond
// ±kMaxExactHundredths.
std::optional<std::int64_t> WrittenHundredths(double v);

// The hundredths of WrittenHundredths when v * 100 lies clear of a half hundredth (every
// coordinate as a report writes it); nullopt when only the slower path can tell.
inline std::optional<std::int64_t> PlainWrittenHundredths(double v) {
  // The product with 100 gives the hundredths directly unless it lies near a half
  // hundredth, where only the text can tell the way it rounds.
  constexpr double kFast = 1e12;
  if (!(std::fabs(v) < kFast)) return std::nullopt;
  const double scaled = v * 100;
  const auto whole = static_cast<std::int64_t>(scaled);  // toward zero
  const double fraction = std::fabs(scaled - static_cast<double>(whole));
  if (!(std::fabs(fraction - 0.5) > 1e-3)) return std::nullopt;
  return whole + (fraction < 0.5 ? 0 : scaled < 0 ? -1 : 1);
}

// The value a coordinate has once written with two decimals and read back ("-0.00" reads
// as 0 like "0.00").
double WrittenValue(double v);

// A position as written. Exact when both coordinates have their hundredths; a position
// beyond that (only a crafted report has one) keeps its values, which are whole numbers
// there, and is compared in floating point of a wider range.
struct WrittenPoint {
  bool exact = false;
  std::int64_t x = 0, y = 0;  // hundredths, when exact
  double fx = 0, fy = 0;      // the coordinates
};
WrittenPoint WrittenPointOfAny(double x, double y);
inline WrittenPoint WrittenPointOf(double x, double y) {
  const std::optional<std::int64_t> hx = PlainWrittenHundredths(x);
  const std::optional<std::int64_t> hy = hx ? PlainWrittenHundredths(y) : std::nullopt;
  if (!hy) return WrittenPointOfAny(x, y);
  return {true, *hx, *hy, x, y};
}

// A squared distance between two written points: exactly, in hundredths², when both are
// exact; else in long double on the values (units²), which cannot overflow.
struct SquaredDistance {
  bool exact = false;
  __int128 hundredths2 = 0;
  long double units2 = 0;
};
SquaredDistance SquaredDistanceBetween(const WrittenPoint& a, const WrittenPoint& b);

// Orders squared distances: exactly between exact ones, else by their values in units².
bool Less(const SquaredDistance& a, const SquaredDistance& b);
bool Equal(const SquaredDistance& a, const SquaredDistance& b);

// R as written (two decimals), squared, for the test "distance ≤ R". A negative R holds
// nothing; an R beyond the exact range is compared in floating point.
class WrittenRadius {
 public:
  explicit WrittenRadius(double radius);
  // True when the distance is at most R (a planet exactly at R is within it).
  bool Holds(const SquaredDistance& d) const;
  // R² in hundredths² for exact distances; nullopt when R is beyond the exact range; -1 for
  // a negative R.
  std::optional<__int128> ExactHundredths2() const;

 private:
  bool negative_ = false;
  bool exact_ = false;
  __int128 hundredths2_ = 0;
  long double units2_ = 0;
};

// The planar distance between two positions, in long double so that no difference or square
// overflows; a distance beyond the largest double gives the largest double.
double PlanarDistance(double ax, double ay, double bx, double by);

}  // namespace quarnel
