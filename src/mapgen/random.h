// Sources of random numbers, the ranged draws built on them, and the seeds of a run.
#pragma once

#include <cstdint>

#include "mapgen/mt64.h"

namespace quarnel {

// A uniform source of random numbers. Every draw of the generator goes through one that the
// caller passes in: an EngineRandom in the program, a scripted source in tests.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform whole number in [0, n); n is at least 1.
  virtual std::uint64_t NextBelow(std::uint64_t n) = 0;
  // A uniform real in [0, 1).
  virtual double NextUnit() = 0;
};

// The program's source: the outputs of one std::mt19937_64 seeded with `seed`
// (engine.seed(seed)), so the same seed gives the same draws on every machine; made by Mt64,
// which yields that engine's very sequence at a fraction of its cost.
class EngineRandom final : public RandomSource {
 public:
  explicit EngineRandom(std::uint64_t seed, Mt64::Refill refill = Mt64::Refill::kAuto)
      : engine_(seed, refill) {}

  // Rejects the few low outputs that would make the remainder uneven, so every value in
  // [0, n) is equally likely: the outputs r >= 2^64 mod n, taken as r mod n.
  std::uint64_t NextBelow(std::uint64_t n) override;

  // The top 53 bits of one output, scaled into [0, 1).
  double NextUnit() override { return UnitOf(engine_()); }

  // The real NextUnit makes of one output of the engine.
  static double UnitOf(std::uint64_t output) { return static_cast<double>(output >> 11) * 0x1p-53; }

  // The engine the draws come from, for the loops that read its outputs ahead (Buffered,
  // Consume) and turn them into draws as NextUnit does.
  Mt64& engine() { return engine_; }

 private:
  Mt64 engine_;
};

// lo + a draw in [0, hi - lo), so a number in [lo, hi - 1]; lo without drawing when hi <= lo.
std::int32_t RandomInt(RandomSource& random, std::int32_t lo, std::int32_t hi);

// lo + u * (hi - lo) for a draw u in [0, 1), never above hi; lo without drawing when
// hi - lo <= 0.
double RandomReal(RandomSource& random, double lo, double hi);

// The real RandomReal makes of a unit draw u when hi - lo > 0: lo + u * (hi - lo), never
// above hi.
inline double RealFromUnit(double unit, double lo, double hi) {
  const double result = lo + unit * (hi - lo);
  return result > hi ? hi : result;
}

// RandomReal from a source of a known type, whose draw the compiler can then inline: the
// loops that draw most (the placement attempts) take it for an EngineRandom.
template <typename Source>
double RandomRealFrom(Source& random, double lo, double hi) {
  return hi - lo > 0 ? RealFromUnit(random.NextUnit(), lo, hi) : lo;
}

// Seeds. A run has one 64-bit seed. Each of its random streams is an EngineRandom seeded
// with StreamSeed(seed, stream): stream 0 draws the shuffle keys of the planet list, stream r
// (1 to 12) the cluster of race r. A cluster's stream draws planet by planet, in the order
// of its lines: the placement's attempts (each an angle, then a radius), then the size and
// the resources (uninhabited kinds only), then the name's four-digit and two-digit numbers.
// In a mirrored map (GenerateOptions::mirror) race 1's stream draws as always and the
// stream of each other race draws only names: the two numbers of each planet's name, in the
// order of race 1's lines. StreamSeed(seed, i) is output i + 1 of SplitMix64 started at
// `seed`:
//   z = seed + (i + 1) * 0x9E3779B97F4A7C15              (mod 2^64)
//   z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9
//   z = (z ^ (z >> 27)) * 0x94D049BB133111EB
//   StreamSeed = z ^ (z >> 31)
inline constexpr unsigned kShuffleStream = 0;
std::uint64_t StreamSeed(std::uint64_t seed, unsigned stream);

// A seed no earlier call is likely to have given: std::random_device mixed with the clock.
std::uint64_t FreshSeed();

}  // namespace quarnel
