#include "report/planet_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "report/lines.h"

namespace quarnel {
namespace {

// A tagged line splits at its last word when that is the tag of a race or of the
// uninhabited planets after a blank; anything else has no owner tag.
TEST(PlanetListTest, SplitOwnerTagTakesTheLastWordsTagOnly) {
  struct {
    const char* tagged;
    std::optional<SplitLine> expected;
  } cases[] = {
      {"1 2.00 3.00 T-0100-10 <\\Uninhabited\\>", SplitLine{"1 2.00 3.00 T-0100-10", 0}},
      {"1 x <\\Race001\\>", SplitLine{"1 x", 1}},
      {"1 x <\\Race012\\>", SplitLine{"1 x", 12}},
      {"1 <\\Race010\\>", SplitLine{"1", 10}},
      {" <\\Uninhabited\\>", SplitLine{"", 0}},
      {"1 x  <\\Race002\\>", SplitLine{"1 x ", 2}},              // one blank taken
      {"1 x\t<\\Race002\\>", std::nullopt},                     // no space before it
      {"1 x <\\Race001\\> <\\Uninhabited\\>", SplitLine{"1 x <\\Race001\\>", 0}},
      {"1 x <\\Uninhabited\\> <\\Race003\\>", SplitLine{"1 x <\\Uninhabited\\>", 3}},
      {"1 x <\\Race013\\>", std::nullopt},
      {"1 x <\\Race000\\>", std::nullopt},
      {"1 x <\\Race+01\\>", std::nullopt},
      {"1 x <\\Race1\\>", std::nullopt},
      {"1 x <\\Nobody\\>", std::nullopt},
      {"1 x <\\Race001\\> ", std::nullopt},                     // not at the end
      {"1 x<\\Race001\\>", std::nullopt},
      {"<\\Race001\\>", std::nullopt},
      {"1 x <\\Uninhabited", std::nullopt},
      {"1 x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tagged);
    const std::optional<SplitLine> split = SplitOwnerTag(c.tagged);
    ASSERT_EQ(split.has_value(), c.expected.has_value());
    if (!split) continue;
    EXPECT_EQ(split->line, c.expected->line);
    EXPECT_EQ(split->owner, c.expected->owner);
    // The line and its tag again.
    if (split->line.find('<') == std::string_view::npos) {
      EXPECT_EQ(std::string(split->line) + " " + OwnerTag(OwnerName(split->owner)), c.tagged);
    }
  }
}

TEST(PlanetListTest, LinesOwnersAndTaggedLines) {
  const TextLines tagged = {"1 a <\\Race003\\>", "2 bb <\\Uninhabited\\>", " <\\Race012\\>",
                            "4 d <\\Race001\\>"};
  const PlanetList list = PlanetListOfTagged(tagged);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.Line(0), "1 a");
  EXPECT_EQ(list.Line(2), "");
  EXPECT_EQ(list.Owner(1), PlanetList::kUninhabitedPlanet);
  EXPECT_EQ(list.Owner(2), 12);
  EXPECT_EQ(list.bytes(), "1 a2 bb4 d");
  EXPECT_EQ(list.TaggedLines(), tagged);

  PlanetList copy = list;  // a copy of its own
  EXPECT_TRUE(copy == list);
  copy.Append("5 e", 7);
  EXPECT_FALSE(copy == list);
  EXPECT_EQ(copy.Tagged(4), "5 e <\\Race007\\>");
  EXPECT_EQ(list.size(), 4u);

  EXPECT_THROW(copy.Append("x", 13), std::invalid_argument);
  EXPECT_THROW(copy.Append("x", -1), std::invalid_argument);
  EXPECT_EQ(copy.size(), 5u);
  EXPECT_THROW(PlanetListOfTagged({"1 a"}), std::invalid_argument);

  // Made for its bytes to be written afterwards: the same list.
  PlanetList written = PlanetList::ForOverwrite({3, 7, 7, 10}, {3, 0, 12, 1});
  std::memcpy(written.MutableBytes(), "1 a2 bb4 d", 10);
  EXPECT_TRUE(written == list);
  EXPECT_THROW(PlanetList::ForOverwrite({1}, {}), std::invalid_argument);
}

}  // namespace
}  // namespace quarnel
