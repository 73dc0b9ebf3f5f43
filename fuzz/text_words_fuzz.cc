// Fuzzes the word operations GetWord, WordCount, SetWord and SetWordInt on arbitrary bytes
// (tabs, NUL, bytes above 127) and delimiter sets, against a plain word model.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_model.h"
#include "text/text.h"

namespace {

using namespace quarnel;

struct Run {
  std::size_t start, end;
};

// The maximal runs of non-delimiters in text; for a set that holds the space these are
// exactly the words, at their own places in the text.
std::vector<Run> WordRuns(const CharSet& set, std::string_view text) {
  std::vector<Run> runs;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && set[static_cast<unsigned char>(text[i])]) ++i;
    if (i == text.size()) break;
    const std::size_t start = i;
    while (i < text.size() && !set[static_cast<unsigned char>(text[i])]) ++i;
    runs.push_back({start, i});
  }
  return runs;
}

std::string Padded(std::int32_t value, int width) {
  std::string text = std::to_string(value);
  if (width > 0 && width <= 255 && text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  }
  return text;
}

// The text SetWord must give for a set that holds the space and a new word (trimmed,
// non-empty) without delimiters, n in 1..255.
std::string ExpectedSetWord(const CharSet& set, std::string_view text, int n,
                            std::string_view word) {
  const std::vector<Run> runs = WordRuns(set, text);
  std::string result;
  if (n <= static_cast<int>(runs.size())) {
    const Run run = runs[static_cast<std::size_t>(n - 1)];
    result.append(text.substr(0, run.start)).append(word).append(text.substr(run.end));
  } else {
    result.append(text);
    for (int k = static_cast<int>(runs.size()) + 1; k < n; ++k) result.append(" 0");
    result.append(" ").append(word);
  }
  return std::string(fuzz::Trim(result));
}

bool HasDelimiter(const CharSet& set, std::string_view text) {
  for (char c : text) {
    if (set[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

void CheckSetWord(const CharSet& set, std::string_view text, int n, std::string_view new_text) {
  const std::string result = SetWord(set, text, n, new_text);
  const std::string_view word = fuzz::Trim(new_text);
  const std::string ns = std::to_string(n);
  if (word.empty() || n < 1 || n > 255) {
    FUZZ_CHECK(result == fuzz::Trim(text), "text", text, "new", new_text, "n", ns);
    return;
  }
  // With the space as a delimiter and no delimiter in the new word or the "0" fillers, the
  // word lands at n; beyond that there is no promise but not crashing.
  if (!set[' '] || set['0'] || HasDelimiter(set, word)) return;
  FUZZ_CHECK(result == ExpectedSetWord(set, text, n, word), "text", text, "new", new_text, "n", ns,
             "result", result);
  const std::optional<std::string> back = GetWord(set, result, n);
  FUZZ_CHECK(back && *back == word, "text", text, "new", new_text, "n", ns, "result", result);
  // Every other word reads as before, or as a "0" filler.
  const std::vector<std::string> before = fuzz::Words(set, text);
  const std::vector<std::string> after = fuzz::Words(set, result);
  FUZZ_CHECK(after.size() == std::max<std::size_t>(before.size(), static_cast<std::size_t>(n)),
             "text", text, "new", new_text, "n", ns, "result", result);
  for (std::size_t k = 0; k < after.size(); ++k) {
    if (static_cast<int>(k) == n - 1) continue;
    const std::string& expected = k < before.size() ? before[k] : std::string("0");
    FUZZ_CHECK(after[k] == expected, "text", text, "new", new_text, "n", ns, "result", result);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  CharSet set;
  const int custom = in.ConsumeIntegralInRange<int>(0, 3);  // 0: Blanks; else 1..3 set bytes
  if (custom == 0) {
    set = Blanks();
  } else {
    for (int k = 0; k < custom; ++k) set.set(in.ConsumeIntegral<std::uint8_t>());
    if (in.ConsumeBool()) set.set(' ');
  }
  const int n = in.ConsumeIntegralInRange<int>(-2, 300);
  const std::int32_t value = in.ConsumeIntegral<std::int32_t>();
  const int width = in.ConsumeIntegralInRange<int>(-3, 300);
  const std::string new_text = in.ConsumeRandomLengthString(40);
  const std::string text = in.ConsumeRemainingBytesAsString();
  const std::string ns = std::to_string(n);

  const std::vector<std::string> words = fuzz::Words(set, text);
  FUZZ_CHECK(WordCount(set, text) == static_cast<int>(words.size()), "text", text);
  for (int k = 1; k <= static_cast<int>(words.size()) + 1 && k <= 300; ++k) {
    const std::optional<std::string> word = GetWord(set, text, k);
    const bool present = k <= static_cast<int>(words.size());
    FUZZ_CHECK(word.has_value() == present, "text", text, "n", std::to_string(k));
    if (present)
      FUZZ_CHECK(*word == words[k - 1], "text", text, "n", std::to_string(k), "word", *word);
  }
  FUZZ_CHECK(!GetWord(set, text, 0) && !GetWord(set, text, -1), "text", text);

  CheckSetWord(set, text, n, new_text);
  const std::string padded = Padded(value, width);
  const std::string with_int = SetWordInt(set, text, n, value, width);
  FUZZ_CHECK(with_int == SetWord(set, text, n, padded), "text", text, "n", ns, "padded", padded,
             "result", with_int);
  CheckSetWord(set, text, n, padded);
  if (set[' '] && !set['0'] && !HasDelimiter(set, padded) && n >= 1 && n <= 255 && value >= 0) {
    FUZZ_CHECK(GetWordInt(set, with_int, n) == value, "text", text, "n", ns, "result", with_int);
  }
  return 0;
}
