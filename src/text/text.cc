#include "text/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace quarnel {
namespace {

// RealToText writes at most this many decimals, so that every fixed text fits its buffer.
constexpr int kMaxDecimals = 20;

// At and above this magnitude RealToText switches to exponent notation.
constexpr double kExponentFrom = 1e36;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool InSet(const CharSet& set, char c) { return set[static_cast<unsigned char>(c)]; }

std::string_view TrimView(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The text prepared for word access: spaces, then delimiters, then spaces again are removed
// from both ends. The result is a part of `text`, so positions in it map back to `text`.
std::string_view NormalizeView(const CharSet& set, std::string_view text) {
  text = TrimView(text);
  while (!text.empty() && InSet(set, text.back())) text.remove_suffix(1);
  while (!text.empty() && InSet(set, text.front())) text.remove_prefix(1);
  return TrimView(text);
}

// Calls visit(word) for each word of the normalised text until it returns false.
template <typename Visit>
void ForEachWord(const CharSet& set, std::string_view text, Visit visit) {
  const std::string_view s = NormalizeView(set, text);
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && InSet(set, s[i])) ++i;
    if (i == s.size()) break;
    const std::size_t start = i;
    while (i < s.size() && !InSet(set, s[i])) ++i;
    if (!visit(s.substr(start, i - start))) return;
  }
}

// True when x lies exactly halfway between two neighbouring multiples of 10^-decimals.
// Such a double is an odd multiple of 2^-(decimals + 1): x = q / (2 * 10^d) with 5^d
// dividing q is the only way a tie can be a binary fraction.
bool IsHalfway(double x, int decimals) {
  const double scaled = std::ldexp(x, decimals + 1);  // exact: a power of two, no overflow here
  return scaled == std::trunc(scaled) && std::fmod(std::fabs(scaled), 2.0) == 1.0;
}

}  // namespace

const CharSet& Blanks() {
  static const CharSet blanks = [] {
    CharSet set;
    set.set('\t');
    set.set(' ');
    return set;
  }();
  return blanks;
}

std::string TrimSpaces(std::string_view text) { return std::string(TrimView(text)); }

std::string RealToText(double x, int decimals) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  // -0.0 keeps its '-' like every value with the sign: "-0.00" is what a negative value
  // that rounds to zero gives, and it must read back to a text that writes the same again.

  char buffer[128];
  std::to_chars_result result;
  if (std::fabs(x) >= kExponentFrom) {
    result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 17);
  } else {
    // to_chars rounds exactly but sends ties to even; a tie moved one step outwards
    // rounds away from zero instead, and no other value can land between.
    if (IsHalfway(x, decimals)) {
      x = std::nextafter(x, x < 0 ? -std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::infinity());
    }
    result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
  }
  if (result.ec != std::errc()) return "NAN";  // cannot happen with the buffer above
  return std::string(buffer, result.ptr);
}

std::string RealToShortText(double x, int decimals) {
  std::string text = RealToText(x, decimals);
  if (text.find('.') == std::string::npos || text.find('e') != std::string::npos) return text;
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

namespace {

// The digits of a number's mantissa, with the decimal exponent of its first significant
// digit, so that a value out of range can be told apart as too large or too small.
struct Mantissa {
  int digits = 0;
  long long magnitude = 0;  // position of the leading significant digit, 10^(magnitude-1)
  bool significant = false;
};

// Reads the mantissa "digits[.digits]" of s from i on, leaving i after it.
Mantissa ScanMantissa(std::string_view s, std::size_t& i) {
  Mantissa m;
  while (i < s.size() && IsDigit(s[i])) {
    if (m.significant) {
      ++m.magnitude;
    } else if (s[i] != '0') {
      m.significant = true;
      m.magnitude = 1;
    }
    ++m.digits;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      if (!m.significant) {
        if (s[i] != '0') {
          m.significant = true;
        } else {
          --m.magnitude;
        }
      }
      ++m.digits;
      ++i;
    }
  }
  return m;
}

// Reads the exponent "e[+-]digits" (or "E...") of s from i on, leaving i after it: 0 when
// there is none, nullopt when an 'e' has no digits. Its size is kept below about 10^7.
std::optional<long long> ScanExponent(std::string_view s, std::size_t& i) {
  if (i == s.size() || (s[i] != 'e' && s[i] != 'E')) return 0;
  ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i == s.size() || !IsDigit(s[i])) return std::nullopt;
  long long exponent = 0;
  while (i < s.size() && IsDigit(s[i])) {
    if (exponent < 1'000'000) exponent = exponent * 10 + (s[i] - '0');
    ++i;
  }
  return negative ? -exponent : exponent;
}

}  // namespace

double TextToReal(std::string_view text, double fallback) {
  const std::string_view s = TrimView(text);
  const std::size_t n = s.size();
  std::size_t i = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t number_start = n > 0 && s[0] == '+' ? 1 : 0;  // from_chars takes no '+'

  const Mantissa mantissa = ScanMantissa(s, i);
  if (mantissa.digits == 0) return fallback;
  const std::optional<long long> exponent = ScanExponent(s, i);
  if (!exponent || i != n) return fallback;

  double value = 0;
  const char* first = s.data() + number_start;
  const char* last = s.data() + n;
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (mantissa.significant && mantissa.magnitude + *exponent <= 0) {
      return s[0] == '-' ? -0.0 : 0.0;
    }
    return fallback;  // beyond the largest double
  }
  if (ec != std::errc() || ptr != last) return fallback;
  return value;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string IntToPadded(std::int32_t value, int width, char pad) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
  std::string text;
  if (width > 0 && width <= 255 && length < static_cast<std::size_t>(width)) {
    text.assign(static_cast<std::size_t>(width) - length, pad);
  }
  text.append(buffer, length);
  return text;
}

int WordCount(const CharSet& set, std::string_view text) {
  int count = 0;
  ForEachWord(set, text, [&count](std::string_view) {
    ++count;
    return true;
  });
  return count;
}

std::optional<std::string_view> FindWord(const CharSet& set, std::string_view text, int n) {
  std::optional<std::string_view> found;
  if (n < 1) return found;
  int index = 0;
  ForEachWord(set, text, [&](std::string_view word) {
    if (++index < n) return true;
    found = TrimView(word);
    return false;
  });
  return found;
}

int SplitWords(const CharSet& set, std::string_view text, std::string_view* words, int max_words) {
  int count = 0;
  if (max_words < 1) return 0;
  ForEachWord(set, text, [&](std::string_view word) {
    words[count++] = TrimView(word);
    return count < max_words;
  });
  return count;
}

std::optional<std::string> GetWord(const CharSet& set, std::string_view text, int n) {
  const std::optional<std::string_view> word = FindWord(set, text, n);
  if (!word) return std::nullopt;
  return std::string(*word);
}

double GetWordReal(const CharSet& set, std::string_view text, int n) {
  const std::optional<std::string_view> word = FindWord(set, text, n);
  return word ? TextToReal(*word, 0.0) : 0.0;
}

std::int32_t GetWordInt(const CharSet& set, std::string_view text, int n) {
  const std::optional<std::string_view> word = FindWord(set, text, n);
  return word ? ParseInt32(TrimView(*word)).value_or(0) : 0;
}

std::string SetWord(const CharSet& set, std::string_view text, int n, std::string_view newText) {
  const std::string_view word_text = TrimView(newText);
  if (word_text.empty() || n < 1 || n > 255) return TrimSpaces(text);

  std::string result;
  if (const std::optional<std::string_view> word = FindWord(set, text, n)) {
    const std::size_t at = static_cast<std::size_t>(word->data() - text.data());
    result.reserve(text.size() - word->size() + word_text.size());
    result.append(text.substr(0, at));
    result.append(word_text);
    result.append(text.substr(at + word->size()));
  } else {
    const int fillers = n - WordCount(set, text) - 1;
    result.reserve(text.size() + 2 * static_cast<std::size_t>(fillers > 0 ? fillers : 0) + 1 +
                   word_text.size());
    result.append(text);
    for (int k = 0; k < fillers; ++k) result.append(" 0");
    result.push_back(' ');
    result.append(word_text);
  }
  return TrimSpaces(result);
}

std::string SetWordInt(const CharSet& set, std::string_view text, int n, std::int32_t value,
                       int width) {
  return SetWord(set, text, n, IntToPadded(value, width, '0'));
}

std::string SafeFileName(std::string_view text) {
  std::string name(TrimView(text));
  if (name.empty()) return "_";
  for (char& c : name) {
    // Control characters (NUL, tabs, line breaks, the escape of terminal sequences) make
    // names that cut a path short, break lines or act on a terminal: they go like blanks.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      c = '_';
      continue;
    }
    switch (c) {
      case ' ':
      case '*':
      case '/':
      case ':':
      case '?':
      case '\\':
      case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return name;
}

}  // namespace quarnel
