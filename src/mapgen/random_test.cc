#include "mapgen/random.h"

#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "mapgen/scripted_random.h"

namespace quarnel {
namespace {

using testing::ScriptedRandom;

TEST(RandomIntTest, EmptyRangesGiveLoWithoutDrawing) {
  struct {
    std::int32_t lo, hi;
  } cases[] = {{5, 5}, {7, 3}, {0, -1}, {std::numeric_limits<std::int32_t>::max(), 0}};
  for (const auto& c : cases) {
    ScriptedRandom source;
    RandomSourceScope scope(&source);
    EXPECT_EQ(RandomInt(c.lo, c.hi), c.lo) << c.lo << ", " << c.hi;
    EXPECT_EQ(source.int_draws(), 0) << c.lo << ", " << c.hi;
  }
}

TEST(RandomIntTest, AddsOneDrawBelowTheSpanToLo) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct {
    std::int32_t lo, hi;
    std::uint64_t draw;
    std::uint64_t span;  // the n the source is asked for
    std::int32_t expected;
  } cases[] = {
      {0, 1, 0, 1, 0},
      {100, 9999, 0, 9899, 100},
      {100, 9999, 9898, 9899, 9998},
      {10, 99, 35, 89, 45},
      {-5, 5, 3, 10, -2},
      // hi - lo does not fit in 32 bits.
      {kMin, kMax, 0, 0xFFFFFFFFu, kMin},
      {kMin, kMax, 0xFFFFFFFEu, 0xFFFFFFFFu, kMax - 1},
      {-2, kMax, 0x80000000u, 0x80000001u, kMax - 1},
  };
  for (const auto& c : cases) {
    ScriptedRandom source;
    source.Int(c.draw);
    RandomSourceScope scope(&source);
    EXPECT_EQ(RandomInt(c.lo, c.hi), c.expected) << c.lo << ", " << c.hi << ", " << c.draw;
    ASSERT_EQ(source.bounds().size(), 1u);
    EXPECT_EQ(source.bounds()[0], c.span) << c.lo << ", " << c.hi;
  }
}

TEST(RandomIntTest, ProgramEngineStaysInRange) {
  SeedRandom(7);
  bool saw_low = false, saw_high = false;
  for (int i = 0; i < 200000; ++i) {
    const std::int32_t v = RandomInt(100, 9999);
    ASSERT_GE(v, 100);
    ASSERT_LE(v, 9998);
    saw_low |= v == 100;
    saw_high |= v == 9998;
    ASSERT_EQ(RandomInt(0, 1), 0);
  }
  EXPECT_TRUE(saw_low && saw_high);
}

TEST(RandomRealTest, EmptyRangesGiveLoWithoutDrawing) {
  struct {
    double lo, hi;
  } cases[] = {{3, 3}, {5, 1}, {-0.5, -0.5}, {0, -1e-300}};
  for (const auto& c : cases) {
    ScriptedRandom source;
    RandomSourceScope scope(&source);
    EXPECT_EQ(RandomReal(c.lo, c.hi), c.lo) << c.lo << ", " << c.hi;
    EXPECT_EQ(source.real_draws(), 0) << c.lo << ", " << c.hi;
  }
}

TEST(RandomRealTest, ScalesOneDrawIntoTheRange) {
  struct {
    double lo, hi, draw, expected;
  } cases[] = {
      {0, 1, 0, 0},
      {2, 6, 0.5, 4},
      {1500, 2500, 0.25, 1750},
      {-10, 10, 0.75, 5},
      {0, 6.283185307179586, 0.5, 3.141592653589793},
  };
  for (const auto& c : cases) {
    ScriptedRandom source;
    source.Real(c.draw);
    RandomSourceScope scope(&source);
    EXPECT_DOUBLE_EQ(RandomReal(c.lo, c.hi), c.expected) << c.lo << ", " << c.hi;
    EXPECT_EQ(source.real_draws(), 1);
  }
}

TEST(RandomRealTest, NeverAboveHi) {
  const double largest_below_one = 1.0 - 0x1p-53;
  struct {
    double lo, hi;
  } cases[] = {{0.1, 0.3}, {0.7, 0.9}, {-0.3, 0.1}, {1e16, 1e16 + 4}, {0.1, 1}, {-1e300, 1e300}};
  for (const auto& c : cases) {
    ScriptedRandom source;
    source.Real(largest_below_one);
    RandomSourceScope scope(&source);
    EXPECT_LE(RandomReal(c.lo, c.hi), c.hi) << c.lo << ", " << c.hi;
  }
  SeedRandom(11);
  for (int i = 0; i < 100000; ++i) {
    const double v = RandomReal(0.1, 3);
    ASSERT_GE(v, 0.1);
    ASSERT_LE(v, 3);
  }
}

TEST(ProgramEngineTest, SameSeedSameDrawsAndRealsAreTheTop53Bits) {
  SeedRandom(42);
  std::mt19937_64 reference(42);
  for (int i = 0; i < 1000; ++i) {
    const double expected = static_cast<double>(reference() >> 11) * 0x1p-53;
    ASSERT_EQ(RandomReal(0, 1), expected) << i;
  }
  SeedRandom(99);
  std::int32_t first[64];
  for (auto& v : first) v = RandomInt(0, 1000000);
  SeedRandom(99);
  for (auto v : first) ASSERT_EQ(RandomInt(0, 1000000), v);
}

TEST(RandomSourceScopeTest, NestedScopesRestoreTheSourceBefore) {
  ScriptedRandom outer, inner;
  outer.Reals({0.5, 0.25, 0.25});
  inner.Reals({0.75});
  {
    RandomSourceScope outer_scope(&outer);
    EXPECT_EQ(RandomReal(0, 4), 2);
    {
      RandomSourceScope inner_scope(&inner);
      EXPECT_EQ(RandomReal(0, 4), 3);
    }
    {
      RandomSourceScope null_scope(nullptr);  // keeps the outer source
      EXPECT_EQ(RandomReal(0, 4), 1);
    }
    EXPECT_EQ(RandomReal(0, 4), 1);
  }
  EXPECT_EQ(outer.real_draws(), 3);
  EXPECT_EQ(inner.real_draws(), 1);
  // The program's engine is back in place.
  SeedRandom(5);
  std::mt19937_64 reference(5);
  EXPECT_EQ(RandomReal(0, 1), static_cast<double>(reference() >> 11) * 0x1p-53);
}

TEST(ScriptedRandomTest, FailsTheTestWhenTheScriptRunsDry) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedRandom source;
        RandomSourceScope scope(&source);
        RandomInt(0, 10);
      },
      "ran out of integers");
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedRandom source;
        source.Real(0.5);
        RandomSourceScope scope(&source);
        RandomReal(0, 1);
        RandomReal(0, 1);
      },
      "ran out of reals");
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedRandom source;
        source.Int(10);
        RandomSourceScope scope(&source);
        RandomInt(0, 10);
      },
      "not below 10");
}

TEST(ScriptedRandomTest, FallsBackToASeededEngineWhenAsked) {
  ScriptedRandom a, b;
  a.Int(3);
  a.FallBackToEngine(17);
  b.FallBackToEngine(17);
  std::int32_t from_a[20], from_b[20];
  {
    RandomSourceScope scope(&a);
    EXPECT_EQ(RandomInt(0, 10), 3);
    for (auto& v : from_a) v = RandomInt(0, 1000);
  }
  {
    RandomSourceScope scope(&b);
    for (auto& v : from_b) v = RandomInt(0, 1000);
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(from_a[i], from_b[i]) << i;
  EXPECT_EQ(a.int_draws(), 21);
  EXPECT_EQ(a.log(), std::string(21, 'i'));
}

}  // namespace
}  // namespace quarnel
