// The 64-bit Mersenne Twister of the program's draws, its state renewed a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel {

// An engine that yields exactly the outputs of std::mt19937_64 constructed with the same
// seed, cheaper: the whole state is renewed and tempered in one pass without a branch per
// word (the twist's conditional xor becomes a mask), with 256-bit integer vectors where the
// processor has them. Only integer operations, so every form gives the same words.
class Mt64 {
 public:
  using result_type = std::uint64_t;
  static constexpr std::size_t kStateWords = 312;

  // How a block of outputs is made. Every form gives the same words; kAuto takes the
  // fastest this processor runs.
  enum class Refill { kAuto, kPortable, kAvx2 };

  // The engine of std::mt19937_64(seed), refilled in `refill`'s form (kAuto when that form
  // cannot run here).
  explicit Mt64(std::uint64_t seed, Refill refill = Refill::kAuto);

  // True when this processor runs `refill`'s form (kAuto and kPortable always).
  static bool Runs(Refill refill);

  // The next output, as std::mt19937_64's operator() gives it.
  std::uint64_t operator()() {
    if (next_ == kStateWords) RefillBlock();
    return out_[next_++];
  }

  // The outputs the engine has made ahead and not yet given, in the order operator() would
  // give them: at least one (the next block is made first when none is left). The kReadAhead
  // words after the last may be read too (for loads of whole vectors); what they hold means
  // nothing.
  static constexpr std::size_t kReadAhead = 16;
  struct Ahead {
    const std::uint64_t* outputs;
    std::size_t count;
  };
  Ahead Buffered() {
    if (next_ == kStateWords) RefillBlock();
    return {out_ + next_, kStateWords - next_};
  }

  // Counts the first n outputs of Buffered() as given (n at most its count), as n calls of
  // operator() would.
  void Consume(std::size_t n) { next_ += n; }

  // The form this engine's blocks are made in (kPortable or kAvx2), for the callers that
  // read its outputs in vectors of their own.
  Refill form() const { return form_; }

  static constexpr std::uint64_t min() { return 0; }
  static constexpr std::uint64_t max() { return ~std::uint64_t{0}; }

 private:
  using RefillFunction = void (*)(std::uint64_t* state, std::uint64_t* out);
  void RefillBlock() {
    refill_(state_, out_);
    next_ = 0;
  }

  alignas(64) std::uint64_t state_[kStateWords];
  // The tempered outputs of the state, and words for reads past them.
  alignas(64) std::uint64_t out_[kStateWords + kReadAhead] = {};
  std::size_t next_ = kStateWords;              // the next output of out_ to give
  RefillFunction refill_;
  Refill form_ = Refill::kPortable;
};

}  // namespace quarnel
