#include "text/text.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace quarnel {
namespace {

const CharSet& B() { return Blanks(); }

TEST(TrimSpacesTest, RemovesOnlySpacesAtTheEnds) {
  struct {
    std::string input, expected;
  } cases[] = {
      {"  a b  ", "a b"}, {"\ta ", "\ta"}, {"   ", ""}, {"", ""}, {"a\xA0 ", "a\xA0"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimSpaces(c.input), c.expected) << c.input;
}

TEST(RealToTextTest, FixedPointAndRounding) {
  struct {
    double input;
    int decimals;
    std::string expected;
  } cases[] = {
      {1000, 2, "1000.00"},
      {-17.5, 2, "-17.50"},
      {0.7, 3, "0.700"},
      {0.7, 4, "0.7000"},
      {25, 2, "25.00"},
      {0, 2, "0.00"},
      {-0.0, 2, "-0.00"},
      {92.5, 2, "92.50"},
      {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},
      {0.375, 2, "0.38"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.0625, 3, "0.063"},
      {2.675, 2, "2.67"},
      {1.005, 2, "1.00"},
      {-0.001, 2, "-0.00"},
      {0.995, 2, "0.99"},
      {999.995, 2, "1000.00"},
      {9.5, 0, "10"},
      {1e35, 0, "99999999999999996863366107917975552"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RealToText(c.input, c.decimals), c.expected) << c.input << " / " << c.decimals;
  }
}

TEST(RealToTextTest, NonFiniteAndHugeValuesGiveShortTexts) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RealToText(inf, 2), "INF");
  EXPECT_EQ(RealToText(-inf, 2), "-INF");
  EXPECT_EQ(RealToText(std::nan(""), 2), "NAN");
  for (double x : {1e36, -1e36, std::numeric_limits<double>::max(), -1e300}) {
    const std::string text = RealToText(x, 20);
    EXPECT_LE(text.size(), 64u) << x;
    EXPECT_NE(text.find('e'), std::string::npos) << x;
    EXPECT_DOUBLE_EQ(TextToReal(text, 0), x) << text;
  }
  EXPECT_EQ(RealToText(1.5, -3), "2");
  EXPECT_EQ(RealToText(1.5, 500).size(), 22u);  // decimals are capped at 20
}

TEST(TextTest, RealToShortTextDropsTheZerosThatEndTheDecimals) {
  struct {
    double input;
    int decimals;
    const char* expected;
  } cases[] = {
      {25, 4, "25"},     {0.7, 4, "0.7"},     {19.99, 2, "19.99"}, {19.996, 2, "20"},
      {100, 2, "100"},   {-0.5, 2, "-0.5"},   {1e40, 2, "1.00000000000000003e+40"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RealToShortText(c.input, c.decimals), c.expected) << c.input << " / " << c.decimals;
  }
}

TEST(TextToRealTest, ReadsExactlyTheNumberGrammar) {
  struct {
    std::string input;
    double expected;
  } cases[] = {
      {" 0.7 ", 0.7},
      {"300", 300},
      {"+5", 5},
      {"-5", -5},
      {"1e2", 100},
      {".5", 0.5},
      {"5.", 5},
      {"5.25", 5.25},
      {"-.5e-1", -0.05},
      {"1E+2", 100},
      {"007", 7},
      {"0.1", 0.1},
      {"2.675", 2.675},
      {"1e-400", 0},
      {"-0", 0},
      {std::string("17976931348623157") + std::string(292, '0') + ".0",
       std::numeric_limits<double>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToReal(c.input, -99), c.expected) << c.input;
  EXPECT_TRUE(std::signbit(TextToReal("-1e-400", 7)));

  const char* rejected[] = {
      "",         "   ",   "1,5", "abc", "12x", "\t1",   "1\t",    "0x10",  "inf",
      "-inf",     "nan",   "1e",  "1e+", "e5",  ".",     "+.",     "-",     "+",
      "1.2.3",    "1e5.5", "--1", "+-1", "1 2", "1e400", "-1e400", "1_000", "1'000",
      "\xA0\x31",  // no-break space before 1
      "$10",      "1d2",
  };
  for (const char* text : rejected) EXPECT_EQ(TextToReal(text, -99), -99) << text;
}

// Formats and reads numbers with a locale that writes decimal commas; the texts keep a point.
TEST(TextToRealTest, NumbersIgnoreTheProcessLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "ru_RU.UTF-8")) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  const std::string real = RealToText(1234.5, 2);
  const double read = TextToReal("2.25", -1);
  const double comma = TextToReal("2,25", -1);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(real, "1234.50");
  EXPECT_EQ(read, 2.25);
  EXPECT_EQ(comma, -1);
}

TEST(RealToTextTest, RoundTripsThroughTextToReal) {
  for (double x : {0.0, 92.5, -17.25, 1000.0, 412.37, 0.01, 123456.78}) {
    const std::string text = RealToText(x, 2);
    EXPECT_EQ(RealToText(TextToReal(text, -1), 2), text) << x;
  }
}

TEST(IntToPaddedTest, PadsOnTheLeftAndNeverCuts) {
  std::string widest(255, '0');  // 254 zeros and the 7
  widest.back() = '7';
  struct {
    std::int32_t value;
    int width;
    char pad;
    std::string expected;
  } cases[] = {
      {42, 4, '0', "0042"},
      {12345, 4, '0', "12345"},
      {7, 0, '0', "7"},
      {7, 300, '0', "7"},
      {-5, 4, '0', "00-5"},
      {7, -2, '0', "7"},
      {3, 3, ' ', "  3"},
      {7, 255, '0', widest},
      {INT32_MIN, 0, '0', "-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntToPadded(c.value, c.width, c.pad), c.expected) << c.value << " / " << c.width;
  }
}

TEST(WordTest, CountsAndFindsWords) {
  const std::string line = " 12\t 3.5   x\t";
  EXPECT_EQ(WordCount(B(), line), 3);
  EXPECT_EQ(WordCount(B(), ""), 0);
  EXPECT_EQ(WordCount(B(), " \t \t "), 0);
  EXPECT_EQ(GetWord(B(), line, 1), "12");
  EXPECT_EQ(GetWord(B(), line, 2), "3.5");
  EXPECT_EQ(GetWord(B(), line, 3), "x");
  EXPECT_EQ(GetWord(B(), line, 4), std::nullopt);
  EXPECT_EQ(GetWord(B(), line, 0), std::nullopt);
  EXPECT_EQ(GetWord(B(), "   ", 1), std::nullopt);
  EXPECT_EQ(GetWord(B(), "\xC0\xE1\xE2", 1), "\xC0\xE1\xE2");  // bytes above 127 are letters

  // With a set that lacks the space, words are trimmed of spaces around them.
  CharSet tabs;
  tabs.set('\t');
  EXPECT_EQ(WordCount(tabs, " a b\t c \t"), 2);
  EXPECT_EQ(GetWord(tabs, " a b\t c \t", 2), "c");

  std::string_view words[4];
  EXPECT_EQ(SplitWords(B(), line, words, 4), 3);
  EXPECT_EQ(words[1], "3.5");
  EXPECT_EQ(SplitWords(B(), line, words, 2), 2);
  EXPECT_EQ(words[1], "3.5");
}

TEST(WordTest, ReadsNumbersOfWords) {
  const std::string line = " 12\t 3.5   x\t-7 +8 3000000000 -2147483648 2147483648 0x10";
  EXPECT_EQ(GetWordReal(B(), line, 2), 3.5);
  EXPECT_EQ(GetWordReal(B(), line, 3), 0.0);
  EXPECT_EQ(GetWordReal(B(), line, 99), 0.0);
  EXPECT_EQ(GetWordInt(B(), line, 1), 12);
  EXPECT_EQ(GetWordInt(B(), line, 2), 0);
  EXPECT_EQ(GetWordInt(B(), line, 4), -7);
  EXPECT_EQ(GetWordInt(B(), line, 5), 8);
  EXPECT_EQ(GetWordInt(B(), line, 6), 0);
  EXPECT_EQ(GetWordInt(B(), line, 7), INT32_MIN);
  EXPECT_EQ(GetWordInt(B(), line, 8), 0);
  EXPECT_EQ(GetWordInt(B(), line, 9), 0);
  EXPECT_EQ(GetWordInt(B(), line, 10), 0);

  const char* not_ints[] = {"", "+", "-", "1.0", "1e3", " 1", "1 ", "--1", "99999999999999999999"};
  for (const char* text : not_ints) EXPECT_EQ(ParseInt32(text), std::nullopt) << text;
}

TEST(SetWordTest, ReplacesInPlaceOrAppendsWithFillers) {
  struct {
    std::string text;
    int n;
    std::string word, expected;
  } cases[] = {
      {"5 6 7", 2, "X", "5 X 7"},
      {"5   6", 2, "X", "5   X"},
      {"5 6", 3, "X", "5 6 X"},
      {"5 6", 5, "X", "5 6 0 0 X"},
      {"", 1, "X", "X"},
      {"", 3, "X", "0 0 X"},
      {"5 6 7", 2, "   ", "5 6 7"},
      {"  5 6 7 ", 2, "", "5 6 7"},
      {"5\t6\t7", 3, " X ", "5\t6\tX"},
      {" 5\t 66  7 ", 2, "X", "5\t X  7"},
      {"5 6", 256, "X", "5 6"},
      {"5 6", 0, "X", "5 6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetWord(B(), c.text, c.n, c.word), c.expected) << c.text << " / " << c.n;
  }
  EXPECT_EQ(SetWordInt(B(), "12 1.00 2.00", 1, 7, 0), "7 1.00 2.00");
  EXPECT_EQ(SetWordInt(B(), "12 1.00 2.00", 1, 7, 4), "0007 1.00 2.00");
}

TEST(SafeFileNameTest, ReplacesTheSevenCharactersAndControlCharacters) {
  struct {
    std::string input, expected;
  } cases[] = {
      {"  My game: 2 ", "My_game__2"},
      {"a*b?c|d", "a_b_c_d"},
      {"a/b\\c", "a_b_c"},
      {"    ", "_"},
      {"", "_"},
      {"\xC8\xE3\xF0\xE0", "\xC8\xE3\xF0\xE0"},  // Cyrillic in Windows-1251
      {"a.b-c<d>\"e\"~", "a.b-c<d>\"e\"~"},
      // Control characters go like blanks; a NUL never cuts the name short.
      {"a\tb\x01" "c\x1b[7mX", "a_b_c_[7mX"},
      {std::string("ab\0cd", 5), "ab_cd"},
      {"\r\n", "__"},
      {"del\x7F", "del_"},
      {"\x80\xFF", "\x80\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace quarnel
