#include "mapgen/mt64.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUARNEL_MT64_AVX2 1
#endif

namespace quarnel {
namespace {

// The parameters of the 64-bit Mersenne Twister (those of std::mt19937_64).
constexpr std::size_t kN = Mt64::kStateWords;
constexpr std::size_t kM = 156;
constexpr std::uint64_t kMatrix = 0xB5026F5AA96619E9u;
constexpr std::uint64_t kUpper = 0xFFFFFFFF80000000u;  // the top 33 bits of a word
constexpr std::uint64_t kLower = 0x000000007FFFFFFFu;  // the other 31
constexpr std::uint64_t kTemperD = 0x5555555555555555u;
constexpr std::uint64_t kTemperB = 0x71D67FFFEDA60000u;
constexpr std::uint64_t kTemperC = 0xFFF7EEE000000000u;
constexpr std::uint64_t kSeedFactor = 6364136223846793005u;

// The new word of the twist from the word itself, the next one and the one kM away. The
// matrix is xored in when y is odd: 0 - (y & 1) is then all ones, else zero.
std::uint64_t Twist(std::uint64_t word, std::uint64_t next, std::uint64_t far) {
  const std::uint64_t y = (word & kUpper) | (next & kLower);
  return far ^ (y >> 1) ^ ((0 - (y & 1)) & kMatrix);
}

std::uint64_t Temper(std::uint64_t z) {
  z ^= (z >> 29) & kTemperD;
  z ^= (z << 17) & kTemperB;
  z ^= (z << 37) & kTemperC;
  return z ^ (z >> 43);
}

// The last word of the twist takes the first one, already renewed.
void TwistLast(std::uint64_t* s) { s[kN - 1] = Twist(s[kN - 1], s[0], s[kM - 1]); }

void RefillPortable(std::uint64_t* s, std::uint64_t* out) {
  std::size_t k = 0;
  for (; k < kN - kM; ++k) s[k] = Twist(s[k], s[k + 1], s[k + kM]);
  for (; k < kN - 1; ++k) s[k] = Twist(s[k], s[k + 1], s[k + kM - kN]);
  TwistLast(s);
  for (k = 0; k < kN; ++k) out[k] = Temper(s[k]);
}

#ifdef QUARNEL_MT64_AVX2

// Four words at a time. Within a group of four the loads come before the store, so a word
// that a group reads and renews is read as it was; the words kM away were renewed by
// earlier groups where the scalar loop would have renewed them too.
__attribute__((target("avx2"))) inline __m256i Twist4(__m256i word, __m256i next, __m256i far) {
  const __m256i y = _mm256_or_si256(_mm256_and_si256(word, _mm256_set1_epi64x(static_cast<long long>(kUpper))),
                                    _mm256_and_si256(next, _mm256_set1_epi64x(static_cast<long long>(kLower))));
  const __m256i odd = _mm256_and_si256(y, _mm256_set1_epi64x(1));
  const __m256i matrix =
      _mm256_and_si256(_mm256_sub_epi64(_mm256_setzero_si256(), odd),
                       _mm256_set1_epi64x(static_cast<long long>(kMatrix)));
  return _mm256_xor_si256(_mm256_xor_si256(far, _mm256_srli_epi64(y, 1)), matrix);
}

__attribute__((target("avx2"))) inline __m256i Temper4(__m256i z) {
  const __m256i d = _mm256_set1_epi64x(static_cast<long long>(kTemperD));
  const __m256i b = _mm256_set1_epi64x(static_cast<long long>(kTemperB));
  const __m256i c = _mm256_set1_epi64x(static_cast<long long>(kTemperC));
  z = _mm256_xor_si256(z, _mm256_and_si256(_mm256_srli_epi64(z, 29), d));
  z = _mm256_xor_si256(z, _mm256_and_si256(_mm256_slli_epi64(z, 17), b));
  z = _mm256_xor_si256(z, _mm256_and_si256(_mm256_slli_epi64(z, 37), c));
  return _mm256_xor_si256(z, _mm256_srli_epi64(z, 43));
}

inline __m256i* At(std::uint64_t* p) { return reinterpret_cast<__m256i*>(p); }

// Words k to k + 3 renewed from those kM away starting at `far`, and their outputs.
__attribute__((target("avx2"))) inline void Renew4(std::uint64_t* s, std::uint64_t* out,
                                                   std::size_t k, std::size_t far) {
  const __m256i word = Twist4(_mm256_load_si256(At(s + k)), _mm256_loadu_si256(At(s + k + 1)),
                              _mm256_load_si256(At(s + far)));
  _mm256_store_si256(At(s + k), word);
  _mm256_store_si256(At(out + k), Temper4(word));
}

// Each group of four new words is tempered as it is made; the last group, renewed by the
// scalar steps, after them.
__attribute__((target("avx2"))) void RefillAvx2(std::uint64_t* s, std::uint64_t* out) {
  std::size_t k = 0;
  for (; k < kN - kM; k += 4) Renew4(s, out, k, k + kM);  // kN - kM is a multiple of four
  for (; k + 4 < kN; k += 4) Renew4(s, out, k, k + kM - kN);
  const std::size_t lastGroup = k;
  for (; k < kN - 1; ++k) s[k] = Twist(s[k], s[k + 1], s[k + kM - kN]);
  TwistLast(s);
  _mm256_store_si256(At(out + lastGroup), Temper4(_mm256_load_si256(At(s + lastGroup))));
}

#endif

}  // namespace

bool Mt64::Runs(Refill refill) {
  if (refill != Refill::kAvx2) return true;
#ifdef QUARNEL_MT64_AVX2
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

Mt64::Mt64(std::uint64_t seed, Refill refill) : refill_(RefillPortable) {
  state_[0] = seed;
  for (std::size_t i = 1; i < kN; ++i) {
    state_[i] = kSeedFactor * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
  }
#ifdef QUARNEL_MT64_AVX2
  if (refill != Refill::kPortable && Runs(Refill::kAvx2)) {
    refill_ = RefillAvx2;
    form_ = Refill::kAvx2;
  }
#else
  (void)refill;
#endif
}

}  // namespace quarnel
