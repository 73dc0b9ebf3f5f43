/*
 * Turns coordinates and radii into whole hundredths and compares squared distances, in integers
 * where both sides are exact and in long double elsewhere. A coordinate takes the header's
 * arithmetic path first and goes through its text only when that path cannot decide. The exact
 * flag passes from point to distance to comparison, so one inexact operand moves the whole
 * comparison to units².
 */
#include "analysis/written.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "text/text.h"

namespace quarnel {
namespace {

constexpr long double kHundredthsPerUnit2 = 10000.0L;

// Brings both kinds of distance to one scale for mixed comparisons: an exact 2500 hundredths²
// becomes 0.25.
long double Units2(const SquaredDistance& d) {
  return d.exact ? static_cast<long double>(d.hundredths2) / kHundredthsPerUnit2 : d.units2;
}

// The hundredths of a value from its text, the way the report writes it.
std::optional<std::int64_t> HundredthsFromText(double v) {
  std::string text = RealToText(v, 2);
  if (text.size() < 4 || text[text.size() - 3] != '.') return std::nullopt;  // exponent form
  // Without its point the text is the count itself: "-0.05" becomes "-005", which reads as -5.
  text.erase(text.size() - 3, 1);
  std::int64_t hundredths = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hundredths);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return hundredths;
}

}  // namespace

std::optional<std::int64_t> WrittenHundredths(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  // Needs no range check: below 1e12 units the hundredths stay near 1e14 at most, far under 2^61.
  if (const std::optional<std::int64_t> h = PlainWrittenHundredths(v)) return h;
  const std::optional<std::int64_t> h = HundredthsFromText(v);
  if (!h || *h > kMaxExactHundredths || *h < -kMaxExactHundredths) return std::nullopt;
  return h;
}

double WrittenValue(double v) { return TextToReal(RealToText(v, 2), 0) + 0.0; }

WrittenPoint WrittenPointOfAny(double x, double y) {
  WrittenPoint p;
  p.fx = x;
  p.fy = y;
  const std::optional<std::int64_t> hx = WrittenHundredths(x);
  const std::optional<std::int64_t> hy = hx ? WrittenHundredths(y) : std::nullopt;
  if (hx && hy) {
    p.exact = true;
    p.x = *hx;
    p.y = *hy;
  }
  return p;
}

SquaredDistance SquaredDistanceBetween(const WrittenPoint& a, const WrittenPoint& b) {
  SquaredDistance d;
  if (a.exact && b.exact) {
    // The differences are taken in 64 bits, which the 2^61 limit on each coordinate allows; their
    // squares need the 128-bit type.
    const __int128 dx = a.x - b.x, dy = a.y - b.y;
    d.exact = true;
    d.hundredths2 = dx * dx + dy * dy;
    return d;
  }
  const long double dx = static_cast<long double>(a.fx) - b.fx;
  const long double dy = static_cast<long double>(a.fy) - b.fy;
  d.units2 = dx * dx + dy * dy;
  return d;
}

bool Less(const SquaredDistance& a, const SquaredDistance& b) {
  if (a.exact && b.exact) return a.hundredths2 < b.hundredths2;
  return Units2(a) < Units2(b);
}

bool Equal(const SquaredDistance& a, const SquaredDistance& b) {
  if (a.exact && b.exact) return a.hundredths2 == b.hundredths2;
  return Units2(a) == Units2(b);
}

WrittenRadius::WrittenRadius(double radius) {
  // Written as a negation so that a NaN radius also counts as negative and holds nothing.
  negative_ = !(radius >= 0);
  if (negative_) return;
  const long double written = WrittenValue(radius);
  units2_ = written * written;
  if (const std::optional<std::int64_t> h = WrittenHundredths(radius)) {
    exact_ = true;
    hundredths2_ = static_cast<__int128>(*h) * *h;
  }
}

bool WrittenRadius::Holds(const SquaredDistance& d) const {
  if (negative_) return false;
  if (exact_ && d.exact) return d.hundredths2 <= hundredths2_;
  return Units2(d) <= units2_;
}

std::optional<__int128> WrittenRadius::ExactHundredths2() const {
  // -1 lies below every squared distance, so a "distance² ≤ R²" test fails even at distance 0.
  if (negative_) return -1;
  if (!exact_) return std::nullopt;
  return hundredths2_;
}

double PlanarDistance(double ax, double ay, double bx, double by) {
  const long double dx = static_cast<long double>(ax) - bx;
  const long double dy = static_cast<long double>(ay) - by;
  const long double d = std::sqrt(dx * dx + dy * dy);
  constexpr long double kLargest = std::numeric_limits<double>::max();
  // The negated test catches NaN as well as values too large for a double.
  if (!(d <= kLargest)) return std::numeric_limits<double>::max();
  return static_cast<double>(d);
}

}  // namespace quarnel
