// Fuzz helpers: a failing-property abort and plain reference models of the text rules,
// written independently of src/text so that the fuzzers compare two implementations.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

// Aborts with the failed property and the input in readable form, so libFuzzer records it.
#define FUZZ_CHECK(cond, ...)                                                           \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      quarnel::fuzz::Describe(__VA_ARGS__);                                             \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

namespace quarnel::fuzz {

// The text with every byte outside printable ASCII written as \xHH.
inline std::string Escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    }
  }
  return out;
}

inline void Describe() {}
template <typename... Rest>
void Describe(std::string_view label, std::string_view value, Rest... rest) {
  std::fprintf(stderr, "  %.*s: \"%s\"\n", static_cast<int>(label.size()), label.data(),
               Escaped(value).c_str());
  Describe(rest...);
}

inline bool IsSpace(char c) { return c == ' '; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string_view Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (e > 0 && IsSpace(s[e - 1])) --e;
  while (b < e && IsSpace(s[b])) ++b;
  return s.substr(b, e - b);
}

// The words of text by the rules of the text module, for any delimiter set: trim spaces,
// strip delimiters at both ends, trim spaces, then split at runs of delimiters; each word
// trimmed of spaces.
inline std::vector<std::string> Words(const CharSet& set, std::string_view text) {
  auto in = [&set](char c) { return set[static_cast<unsigned char>(c)]; };
  std::string_view s = Trim(text);
  std::size_t b = 0, e = s.size();
  while (e > 0 && in(s[e - 1])) --e;
  while (b < e && in(s[b])) ++b;
  s = Trim(s.substr(b, e - b));
  std::vector<std::string> words;
  std::string current;
  bool inside = false;
  for (char c : s) {
    if (in(c)) {
      if (inside) words.emplace_back(Trim(current));
      current.clear();
      inside = false;
    } else {
      current.push_back(c);
      inside = true;
    }
  }
  if (inside) words.emplace_back(Trim(current));
  return words;
}

// True when the text (trimmed of spaces) is, as a whole, an optional sign, digits with at
// most one '.', at least one digit, and an optional exponent E/e, sign, digits.
inline bool IsRealText(std::string_view text) {
  const std::string_view s = Trim(text);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  int digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int exponent_digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == s.size();
}

// The value of an optional sign and decimal digits in the 32-bit range; nullopt otherwise.
inline std::optional<std::int32_t> IntOf(std::string_view s) {
  std::size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) i = 1;
  if (i == s.size()) return std::nullopt;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (!IsDigit(s[k])) return std::nullopt;
  }
  while (i + 1 < s.size() && s[i] == '0') ++i;  // leading zeros do not count toward the size
  if (s.size() - i > 10) return std::nullopt;
  long long value = std::stoll(std::string(s.substr(i)));
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace quarnel::fuzz
