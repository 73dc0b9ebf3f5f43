#include "mapgen/shuffle.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapgen/random.h"
#include "testing/scripted_random.h"
#include "testing/test_scale.h"

namespace quarnel {
namespace {

using testing::ScriptedRandom;

// The sort gives the order of std::stable_sort by TextOrderLess: lines equal but for the
// case of their letters keep their order, a line that begins another comes first, and bytes
// above 127 and zero bytes count as unsigned.
TEST(TextOrderTest, SortIsTheStableSortByTextOrder) {
  std::mt19937_64 engine(5);
  const std::string alphabet = std::string("0123 aAbBzZ_\x80\xff", 14) + std::string(1, '\0');
  for (int round = 0; round < 50; ++round) {
    TextLines lines;
    for (int i = 0; i < 300; ++i) {
      std::string line;
      const std::size_t length = engine() % 14;
      for (std::size_t k = 0; k < length; ++k) line += alphabet[engine() % alphabet.size()];
      lines.push_back(line);
      if (engine() % 4 == 0) lines.push_back(line);  // the same line again
    }
    TextLines expected = lines;
    std::stable_sort(expected.begin(), expected.end(), TextOrderLess);
    SortLinesInTextOrder(lines);
    ASSERT_EQ(lines, expected) << "round " << round;
  }
}

// Split over threads, the sort and the rewriting of first words give what one thread gives:
// lists long enough to be split, with many equal keys and lines equal but for case.
TEST(TextOrderTest, EveryThreadCountGivesTheOrderOfOne) {
  std::mt19937_64 engine(9);
  // One piece, then several, then (in a plain build) one a thread for twelve threads.
  const std::vector<std::size_t> sizes = quarnel::testing::Scaled<std::vector<std::size_t>>(
      {8191, 50000, 100003}, {8191, 24577});
  for (const std::size_t size : sizes) {
    TextLines lines;
    for (std::size_t i = 0; i < size; ++i) {
      const std::string key = std::to_string(engine() % 5000);
      lines.push_back(key + (engine() % 2 ? " Abc <\\Race001\\>" : " aBC <\\Race001\\>"));
    }
    TextLines expected = lines;
    std::stable_sort(expected.begin(), expected.end(), TextOrderLess);
    for (const unsigned threads : {1u, 2u, 3u, 4u, 12u}) {
      TextLines sorted = lines;
      SortLinesInTextOrder(sorted, threads);
      ASSERT_TRUE(sorted == expected) << size << " lines, " << threads << " threads";

      // The keys and numbers line by line, as the plain loops give them.
      TextLines keyed = lines, renumbered = lines, expectedKeyed = lines;
      EngineRandom random(4), reference(4);
      SetRandomKeys(random, keyed, threads);
      for (auto& line : expectedKeyed) {
        line = SetFirstWordInt(line, RandomInt(reference, 1, 999999999));
      }
      ASSERT_TRUE(keyed == expectedKeyed) << size << " lines, " << threads << " threads";
      RenumberLines(renumbered, threads);
      for (std::size_t i = 0; i < size; ++i) {
        ASSERT_EQ(renumbered[i], SetFirstWordInt(lines[i], static_cast<std::int32_t>(i + 1)));
      }
    }
  }
}

TEST(ShuffleTest, KeysThenTextOrderThenNumbers) {
  ScriptedRandom source({7, 69, 123456788, 6}, {});  // keys 8, 70, 123456789, 7
  TextLines lines = {"1 a <\\Race001\\>", "2 b <\\Race002\\>", "3 c <\\Uninhabited\\>",
                     "4 d <\\Race001\\>"};
  SetRandomKeys(source, lines);
  EXPECT_EQ(source.int_draws(), 4);
  EXPECT_EQ(source.bounds().back(), 999999998u);
  EXPECT_EQ(lines, (TextLines{"8 a <\\Race001\\>", "70 b <\\Race002\\>",
                              "123456789 c <\\Uninhabited\\>", "7 d <\\Race001\\>"}));
  SortLinesInTextOrder(lines);
  RenumberLines(lines);
  EXPECT_EQ(lines, (TextLines{"1 c <\\Uninhabited\\>", "2 d <\\Race001\\>", "3 b <\\Race002\\>",
                              "4 a <\\Race001\\>"}));

  TextLines empty;
  SetRandomKeys(source, empty);
  RenumberLines(empty);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(source.int_draws(), 4);
  EXPECT_EQ(source.real_draws(), 0);
}

// Keys from a small range, so that many lines share theirs: RandomInt(1, 999999999) of this
// source is 1 + (output mod kinds).
class FewKeys final : public RandomSource {
 public:
  FewKeys(std::uint64_t seed, std::uint64_t kinds) : engine_(seed), kinds_(kinds) {}
  std::uint64_t NextBelow(std::uint64_t) override { return engine_() % kinds_; }
  double NextUnit() override { return 0.5; }

 private:
  std::mt19937_64 engine_;
  std::uint64_t kinds_;
};

// The shuffle in one pass per step gives the lines of the three plain steps from the same
// draws, split at their owner tags: keys of one and two digits (one key's text beginning
// another's), many equal keys, lines of equal keys whose rests differ in case, in their tag
// only or not at all, a tab after the first word, a line of its number and tag alone;
// lists in one part or in several (some empty), split over
// several threads or not.
TEST(ShuffleTest, KeyedOrderThenNumberedLinesGiveTheThreeSteps) {
  std::mt19937_64 engine(13);
  const char* rests[] = {" Abc <\\Race001\\>", " aBC <\\Race001\\>", " Abc <\\Race002\\>",
                         "\tabc <\\Uninhabited\\>", " <\\Race012\\>", " b <\\Uninhabited\\>",
                         " A <\\Race010\\>"};
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{40000}}) {
    TextLines lines;
    for (std::size_t i = 0; i < size; ++i) {
      lines.push_back(std::to_string(engine() % 100000) + rests[engine() % std::size(rests)]);
    }
    for (const std::uint64_t kinds : {std::uint64_t{30}, std::uint64_t{999999999}}) {
      TextLines expected = lines;
      FewKeys reference(kinds, kinds);
      SetRandomKeys(reference, expected);
      SortLinesInTextOrder(expected);
      RenumberLines(expected);
      const PlanetList expectedList = PlanetListOfTagged(expected);
      for (const unsigned threads : {1u, 3u, 12u}) {
        for (const std::size_t partCount : {std::size_t{1}, std::size_t{5}}) {
          WorkerPool pool(threads);
          FewKeys random(kinds, kinds);
          std::vector<PackedLines> parts(partCount);
          for (std::size_t i = 0; i < lines.size(); ++i) {
            // Parts of unequal lengths, the second left empty.
            const std::size_t part = std::min(partCount - 1, partCount * i * i / (size * size + 1));
            parts[part == 1 ? 0 : part].push_back(lines[i]);
          }
          const std::vector<std::int32_t> keys = DrawKeys(random, lines.size());
          const std::vector<std::uint32_t> order = KeyedOrder(parts, keys, pool);
          const PlanetList shuffled = PutInOrderNumbered(parts, order, pool);
          ASSERT_TRUE(shuffled == expectedList) << size << " lines, " << kinds << " kinds of key, "
                                                << threads << " threads, " << partCount << " parts";
          for (const PackedLines& part : parts) EXPECT_TRUE(part.empty());  // let go
        }
      }
    }
  }
}

// A line without an owner tag at its end has no place in a planet list.
TEST(ShuffleTest, NumberedLinesNeedTheirOwnerTags) {
  for (const char* line : {"1 a", "1 a <\\Race013\\>", "1 a<\\Race001\\>", "1 a <\\Race001\\> ",
                           "<\\Race001\\>"}) {
    WorkerPool pool(1);
    std::vector<PackedLines> parts = {PackedLines{"2 b <\\Race001\\>", line}};
    EXPECT_THROW(PutInOrderNumbered(parts, std::vector<std::uint32_t>{1, 0}, pool),
                 std::invalid_argument)
        << line;
  }
}

TEST(ShuffleTest, SetFirstWordIntKeepsTheRestOfTheLine) {
  EXPECT_EQ(SetFirstWordInt("17 1.00 2.00 HW-0100-10 <\\Race001\\>", 5),
            "5 1.00 2.00 HW-0100-10 <\\Race001\\>");
  EXPECT_EQ(SetFirstWordInt("17\t1.00", 123456789), "123456789\t1.00");
  EXPECT_EQ(SetFirstWordInt("007 x", 7), "7 x");
}

TEST(ShuffleTest, FirstWordInPlaceGivesWhatSetFirstWordIntGives) {
  const std::string lines[] = {
      "17 1.00 2.00 HW-0100-10 <\\Race001\\>",
      "1 x",
      "123456789 x",
      "17\t1.00",
      "17",
      "17\t\t",
      "17 \t",
      "  17 x",
      "\t17 x",
      "17 x  ",
      "17 x \t ",
      " ",
      "",
      "\t",
      "-5 x",
      "007 x",
      "abc def",
      std::string("17\0x y", 6),
  };
  const std::int32_t values[] = {0, 7, 123456789, 999999998, -1, -2147483647 - 1, 2147483647};
  for (const std::string& line : lines) {
    for (const std::int32_t value : values) {
      // Without room, with room to spare, and with the room a cluster's line makes.
      for (const std::size_t room : {std::size_t{0}, std::size_t{3}, kRoomForKey}) {
        std::string inPlace;
        inPlace.reserve(line.size() + room);
        inPlace = line;
        SetFirstWordIntInPlace(inPlace, value);
        EXPECT_EQ(inPlace, SetFirstWordInt(line, value))
            << "[" << line << "] " << value << " room " << room;
      }
    }
  }
}

TEST(TextOrderTest, FoldsLettersThenComparesUnsignedBytes) {
  struct {
    std::string a, b;
  } less[] = {
      {"123456789 x", "7 x"}, {"7 x", "70 x"},  {"70 x", "8 x"}, {"1 b", "1 c"},
      {"Race001", "race002"}, {"a", "B"},       {"ab", "abc"},   {"", "a"},
      {"z", "\xE0"},          {"\x7F", "\x80"}, {"[", "A"},  // 'A' reads as 'a', after '['
      {"1 \t", "1 a"},        {"Z", "\xC0"},
  };
  for (const auto& c : less) {
    EXPECT_TRUE(TextOrderLess(c.a, c.b)) << c.a << " < " << c.b;
    EXPECT_FALSE(TextOrderLess(c.b, c.a)) << c.b << " !< " << c.a;
  }
  for (const auto& [a, b] : {std::pair{"Race001", "RACE001"}, std::pair{"x", "x"}}) {
    EXPECT_FALSE(TextOrderLess(a, b)) << a;
    EXPECT_FALSE(TextOrderLess(b, a)) << b;
  }
  TextLines lines = {"b", "A", "B", "a", "\xE0", "ab", "8", "70"};
  SortLinesInTextOrder(lines);
  EXPECT_EQ(lines, (TextLines{"70", "8", "A", "a", "ab", "b", "B", "\xE0"}));
}

}  // namespace
}  // namespace quarnel
