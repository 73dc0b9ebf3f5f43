#include "mapgen/mt64.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapgen/random.h"
#include "testing/test_scale.h"

namespace quarnel {
namespace {

struct Form {
  Mt64::Refill refill;
  const char* name;
};
constexpr Form kForms[] = {{Mt64::Refill::kAuto, "auto"},
                           {Mt64::Refill::kPortable, "portable"},
                           {Mt64::Refill::kAvx2, "avx2"}};

// The index of the first of `count` outputs where the engine and std::mt19937_64 of the same
// seed differ; count when they agree throughout.
std::uint64_t FirstDifference(std::uint64_t seed, Mt64::Refill refill, std::uint64_t count) {
  Mt64 engine(seed, refill);
  std::mt19937_64 reference(seed);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (engine() != reference()) return i;
  }
  return count;
}

// Every seed the program derives (each stream of a few run seeds) and the edges of the seed
// range, over a few dozen blocks of the state; one seed over ten million outputs (a million
// under ThreadSanitizer).
TEST(Mt64Test, YieldsTheOutputsOfTheStandardEngine) {
  std::vector<std::uint64_t> seeds = {0, 1, 5489, ~std::uint64_t{0}, std::uint64_t{1} << 63};
  for (const std::uint64_t run : {std::uint64_t{0}, std::uint64_t{20240611}, ~std::uint64_t{0}}) {
    for (unsigned stream = 0; stream <= 12; ++stream) seeds.push_back(StreamSeed(run, stream));
  }
  for (const Form& form : kForms) {
    if (!Mt64::Runs(form.refill)) {
      std::printf("the %s form does not run on this processor; not tested\n", form.name);
      continue;
    }
    SCOPED_TRACE(form.name);
    for (const std::uint64_t seed : seeds) {
      constexpr std::uint64_t kOutputs = 40 * Mt64::kStateWords + 7;
      EXPECT_EQ(FirstDifference(seed, form.refill, kOutputs), kOutputs) << "seed " << seed;
    }
    constexpr std::uint64_t kLong =
        quarnel::testing::ScaledOneThread<std::uint64_t>(10'000'000, 10'000'000, 1'000'000);
    EXPECT_EQ(FirstDifference(StreamSeed(20240611, 5), form.refill, kLong), kLong);
  }
}

// The program's source draws its reals and whole numbers from those outputs, for every
// stream of a run.
TEST(Mt64Test, ProgramSourceDrawsFromTheStandardSequenceOnEveryStream) {
  for (unsigned stream = 0; stream <= 12; ++stream) {
    const std::uint64_t seed = StreamSeed(20240611, stream);
    EngineRandom source(seed);
    std::mt19937_64 reference(seed);
    for (int i = 0; i < 2000; ++i) {
      ASSERT_EQ(source.NextUnit(), static_cast<double>(reference() >> 11) * 0x1p-53)
          << "stream " << stream << ", draw " << i;
      ASSERT_EQ(source.NextBelow(std::uint64_t{1} << 63), reference() % (std::uint64_t{1} << 63))
          << "stream " << stream << ", draw " << i;
    }
  }
}

}  // namespace
}  // namespace quarnel
