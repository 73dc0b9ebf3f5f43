// The program's one source of random numbers, and the ranged draws built on it.
#pragma once

#include <cstdint>

namespace quarnel {

// A uniform source of random numbers. The program uses one seeded standard engine; tests
// put a scripted source in its place with RandomSourceScope.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform whole number in [0, n); n is at least 1.
  virtual std::uint64_t NextBelow(std::uint64_t n) = 0;
  // A uniform real in [0, 1).
  virtual double NextUnit() = 0;
};

// Seeds the program's generator (std::mt19937_64) with seed; the same seed gives the same
// sequence of draws.
void SeedRandom(std::uint64_t seed);

// Seeds the program's generator from the time of day to the millisecond.
void SeedRandomFromClock();

// Puts `source` in place of the program's generator while the scope lives; a null source
// leaves the current one in place.
class RandomSourceScope {
 public:
  explicit RandomSourceScope(RandomSource* source);
  ~RandomSourceScope();
  RandomSourceScope(const RandomSourceScope&) = delete;
  RandomSourceScope& operator=(const RandomSourceScope&) = delete;

 private:
  RandomSource* previous_;
};

// lo + a draw in [0, hi - lo), so a number in [lo, hi - 1]; lo without drawing when hi <= lo.
std::int32_t RandomInt(std::int32_t lo, std::int32_t hi);

// lo + u * (hi - lo) for a draw u in [0, 1), never above hi; lo without drawing when
// hi - lo <= 0.
double RandomReal(double lo, double hi);

}  // namespace quarnel
