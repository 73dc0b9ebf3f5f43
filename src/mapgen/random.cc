#include "mapgen/random.h"

#include <chrono>
#include <random>

namespace quarnel {
namespace {

// The program's generator: one std::mt19937_64 for the whole run.
class EngineSource final : public RandomSource {
 public:
  void Seed(std::uint64_t seed) { engine_.seed(seed); }

  // Rejects the few low outputs that would make the remainder uneven, so every value in
  // [0, n) is equally likely.
  std::uint64_t NextBelow(std::uint64_t n) override {
    if (n <= 1) return 0;
    const std::uint64_t threshold = (0 - n) % n;  // 2^64 mod n
    for (;;) {
      const std::uint64_t r = engine_();
      if (r >= threshold) return r % n;
    }
  }

  // The top 53 bits of one output, scaled into [0, 1).
  double NextUnit() override { return static_cast<double>(engine_() >> 11) * 0x1p-53; }

 private:
  std::mt19937_64 engine_;
};

EngineSource& ProgramEngine() {
  static EngineSource engine;
  return engine;
}

RandomSource*& CurrentSource() {
  static RandomSource* source = &ProgramEngine();
  return source;
}

}  // namespace

void SeedRandom(std::uint64_t seed) { ProgramEngine().Seed(seed); }

void SeedRandomFromClock() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  SeedRandom(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

RandomSourceScope::RandomSourceScope(RandomSource* source) : previous_(CurrentSource()) {
  CurrentSource() = source != nullptr ? source : previous_;
}

RandomSourceScope::~RandomSourceScope() { CurrentSource() = previous_; }

std::int32_t RandomInt(std::int32_t lo, std::int32_t hi) {
  if (hi <= lo) return lo;
  const std::int64_t span = static_cast<std::int64_t>(hi) - lo;
  const std::uint64_t draw = CurrentSource()->NextBelow(static_cast<std::uint64_t>(span));
  return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(draw));
}

double RandomReal(double lo, double hi) {
  double result = lo;
  const double diff = hi - lo;
  if (diff > 0) {
    const double r = CurrentSource()->NextUnit();
    result = lo + r * diff;
    if (result > hi) result = hi;
  }
  return result;
}

}  // namespace quarnel
