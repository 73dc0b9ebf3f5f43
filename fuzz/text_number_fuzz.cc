// Fuzzes the number texts: TextToReal against an independent grammar and strtod, the
// round trip through RealToText, and GetWordInt / GetWordReal against a plain word model.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_model.h"
#include "text/text.h"

namespace {

using namespace quarnel;
using quarnel::fuzz::Escaped;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The double strtod reads from a text that IsRealText accepts; nullopt when it lies beyond
// the largest double, which TextToReal treats as no number.
std::optional<double> Reference(std::string_view text) {
  const std::string s(fuzz::Trim(text));
  errno = 0;
  const double value = std::strtod(s.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(value)) return std::nullopt;
  return value;
}

// RealToText(x, d) has the fixed form -?digits.d-digits without leading zeros, and reads
// back to within half a step of 10^-d (plus the double's own spacing).
void CheckRealToText(double x) {
  if (!std::isfinite(x)) return;
  for (int d : {2, 3, 4}) {
    const std::string text = RealToText(x, d);
    const std::string xs = RealToText(x, 17);
    FUZZ_CHECK(text.find(' ') == std::string::npos, "text", text, "x", xs);
    FUZZ_CHECK(fuzz::IsRealText(text), "text", text, "x", xs);
    const double back = TextToReal(text, std::numeric_limits<double>::quiet_NaN());
    FUZZ_CHECK(!std::isnan(back), "text", text, "x", xs);
    if (std::fabs(x) >= 1e36) {
      FUZZ_CHECK(back == x, "text", text, "x", xs);
      continue;
    }
    const std::size_t point = text.find('.');
    FUZZ_CHECK(point != std::string::npos && text.size() - point - 1 == static_cast<std::size_t>(d),
               "text", text, "x", xs);
    const std::size_t first = text[0] == '-' ? 1 : 0;
    FUZZ_CHECK(point > first && (text[first] != '0' || point == first + 1), "text", text, "x", xs);
    const double step = std::pow(10.0, -d);
    const double slack = std::fabs(x) * 4 * std::numeric_limits<double>::epsilon();
    FUZZ_CHECK(std::fabs(back - x) <= step / 2 + slack, "text", text, "x", xs);
    // A value with the sign keeps it even when it rounds to zero.
    FUZZ_CHECK((text[0] == '-') == std::signbit(x), "text", text, "x", xs);
  }
}

void CheckTextToReal(std::string_view text) {
  constexpr double kFallback1 = -4242.5, kFallback2 = 31337.25;
  const double r1 = TextToReal(text, kFallback1);
  const double r2 = TextToReal(text, kFallback2);
  const std::string got = RealToText(r1, 17);
  if (!fuzz::IsRealText(text)) {
    FUZZ_CHECK(SameBits(r1, kFallback1) && SameBits(r2, kFallback2), "text", text, "got", got);
    return;
  }
  const std::optional<double> expected = Reference(text);
  if (!expected) {
    FUZZ_CHECK(SameBits(r1, kFallback1) && SameBits(r2, kFallback2), "text", text, "got", got);
    return;
  }
  FUZZ_CHECK(SameBits(r1, *expected) && SameBits(r2, *expected), "text", text, "got", got, "strtod",
             RealToText(*expected, 17));
  CheckRealToText(r1);
}

void CheckWordNumbers(std::string_view text) {
  const std::vector<std::string> words = fuzz::Words(Blanks(), text);
  const int limit = std::min<int>(static_cast<int>(words.size()) + 1, 24);
  for (int n = 1; n <= limit; ++n) {
    const int index = n - 1;
    const bool present = index < static_cast<int>(words.size());
    const std::int32_t want_int = present ? fuzz::IntOf(words[index]).value_or(0) : 0;
    FUZZ_CHECK(GetWordInt(Blanks(), text, n) == want_int, "text", text, "word",
               present ? words[index] : "(none)");
    double want_real = 0.0;
    if (present && fuzz::IsRealText(words[index]))
      want_real = Reference(words[index]).value_or(0.0);
    const double got_real = GetWordReal(Blanks(), text, n);
    FUZZ_CHECK(SameBits(got_real, want_real), "text", text, "word",
               present ? words[index] : "(none)", "got", RealToText(got_real, 17));
  }
  for (int n :
       {0, -1, 255, 256, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    FUZZ_CHECK(GetWordInt(Blanks(), text, n) == (n >= 1 && n <= static_cast<int>(words.size())
                                                     ? fuzz::IntOf(words[n - 1]).value_or(0)
                                                     : 0),
               "text", text);
    (void)GetWordReal(Blanks(), text, n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckTextToReal(text);
  CheckWordNumbers(text);
  // The bytes taken as doubles reach values no text in the corpus spells.
  for (std::size_t at = 0; at + sizeof(double) <= size && at < 64; at += sizeof(double)) {
    double x;
    std::memcpy(&x, data + at, sizeof x);
    CheckRealToText(x);
  }
  return 0;
}
