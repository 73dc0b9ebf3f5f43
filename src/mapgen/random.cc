/*
 * Turns raw 64-bit outputs into bounded integers and reals and mixes seeds; an empty range
 * consumes no output, so it leaves the later draws of the stream unchanged.
 */
#include "mapgen/random.h"

#include <chrono>
#include <random>

namespace quarnel {

std::uint64_t EngineRandom::NextBelow(std::uint64_t n) {
  if (n <= 1) return 0;
  // 2^64 does not fit the type, but 0 - n wraps to 2^64 - n, which has the same remainder. For n =
  // 10 that is 6: outputs 0 to 5 are redrawn, leaving a multiple of 10.
  const std::uint64_t threshold = (0 - n) % n;  // 2^64 mod n
  for (;;) {
    const std::uint64_t r = engine_();
    if (r >= threshold) return r % n;
  }
}

std::int32_t RandomInt(RandomSource& random, std::int32_t lo, std::int32_t hi) {
  if (hi <= lo) return lo;
  // Widened first because the span can exceed 32 bits: the full range gives 2^32 - 1.
  const std::int64_t span = static_cast<std::int64_t>(hi) - lo;
  const std::uint64_t draw = random.NextBelow(static_cast<std::uint64_t>(span));
  return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(draw));
}

double RandomReal(RandomSource& random, double lo, double hi) {
  return RandomRealFrom(random, lo, hi);
}

std::uint64_t StreamSeed(std::uint64_t seed, unsigned stream) {
  std::uint64_t z = seed + (std::uint64_t{stream} + 1) * 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

std::uint64_t FreshSeed() {
  std::random_device device;
  const std::uint64_t entropy = (std::uint64_t{device()} << 32) ^ device();
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  // The mixing spreads the clock's few changing low bits over the whole seed.
  return StreamSeed(entropy ^ static_cast<std::uint64_t>(now), 0);
}

}  // namespace quarnel
