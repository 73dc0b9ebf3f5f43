// Text fields and numbers: trimming, words split by a character set, number texts and file names.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// An ordered list of 8-bit (Windows-1251) text lines.
using TextLines = std::vector<std::string>;

// Asks the processor to fetch the bytes of lines[i] into its cache when i < end (at most
// lines.size()): a loop over a shuffled list, whose lines lie all over memory, calls it for
// the line some places ahead, so that the line is there when the loop gets to it. A loop
// over a piece of the list passes the end of its piece: the lines beyond may be another
// thread's to change.
inline void PrefetchLine(std::span<const std::string> lines, std::size_t i, std::size_t end) {
  if (i < end) {
    const char* bytes = lines[i].data();
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
  }
}

// A set of 8-bit character codes used as word delimiters.
using CharSet = std::bitset<256>;

// The delimiter set {tab, space} by which every line is split.
const CharSet& Blanks();

// The text without spaces (code 32 only) at either end; tabs and other characters stay.
std::string TrimSpaces(std::string_view text);

// x in fixed-point notation with `decimals` (0..20) digits after a '.', whatever the locale.
// Rounds to nearest on the exact binary value, exact halves away from zero; a negative
// value keeps its '-' even when it rounds to zero, -0.0 included, so that a text read back
// writes the same again. Infinities and NaN give "INF"/"-INF"/"NAN"; magnitudes of 1e36
// and more use exponent notation.
std::string RealToText(double x, int decimals);

// RealToText(x, decimals) without the zeros that end its decimals, and without the '.' when
// none are left: 25, 0.7, 19.99.
std::string RealToShortText(double x, int decimals);

// The double nearest to the number that `text` (trimmed of spaces) spells: optional sign,
// digits with at most one '.', optional exponent. Any other text, or a magnitude beyond the
// largest double, gives `fallback`; one below the smallest gives a zero of its sign.
double TextToReal(std::string_view text, double fallback);

// Parses an optional '+' or '-' followed by decimal digits, in the 32-bit signed range,
// with nothing else around it. Returns nullopt for any other text.
std::optional<std::int32_t> ParseInt32(std::string_view text);

// The decimal text of value, filled on the left with `pad` up to `width` characters when
// 0 < width <= 255. Never cuts; pad characters go in front of the sign.
std::string IntToPadded(std::int32_t value, int width, char pad = '0');

// The number of words of text split by `set` (0 for an empty or all-delimiter text).
int WordCount(const CharSet& set, std::string_view text);

// The n-th word (from 1) of text split by `set`, trimmed of spaces; nullopt when the text
// has fewer than n words.
std::optional<std::string> GetWord(const CharSet& set, std::string_view text, int n);

// The n-th word like GetWord, as a view into `text` (no copy); nullopt when absent or n < 1.
std::optional<std::string_view> FindWord(const CharSet& set, std::string_view text, int n);

// Puts views of the first words of text (at most max_words, each as GetWord gives it) into
// words[0 ...] in one scan; returns how many were found.
int SplitWords(const CharSet& set, std::string_view text, std::string_view* words, int max_words);

// The n-th word read with the grammar of TextToReal; 0.0 when absent or not a number.
double GetWordReal(const CharSet& set, std::string_view text, int n);

// The n-th word read as a 32-bit integer (ParseInt32); 0 when absent or not an integer.
std::int32_t GetWordInt(const CharSet& set, std::string_view text, int n);

// The text with its n-th word replaced in place by newText (trimmed); every other character
// stays. A missing word is created after " 0" fillers. The result is trimmed of spaces; an
// empty newText, or n outside 1..255, only trims the text.
std::string SetWord(const CharSet& set, std::string_view text, int n, std::string_view newText);

// SetWord with IntToPadded(value, width, '0') as the new word.
std::string SetWordInt(const CharSet& set, std::string_view text, int n, std::int32_t value,
                       int width);

// The text trimmed, with each of ' ', '*', '/', ':', '?', '\' and '|' and each control
// character (bytes 0 to 31 and 127) replaced by '_'; "_" when the trimmed text is empty.
// Every other byte stays.
std::string SafeFileName(std::string_view text);

}  // namespace quarnel
