// How much work the slow differential tests do: all of it in a plain build, less under the
// sanitizers, where each step costs 2 to 3 times as much (AddressSanitizer) or 5 to 15 times
// (ThreadSanitizer). There the comparisons still cover every case (and every thread count
// where threads are compared), with fewer seeds, samples or shorter inputs; the plain build
// runs them in full.
#pragma once

namespace quarnel::testing {

// g++ names a sanitizer with a macro of its own, clang answers __has_feature.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kThreadSanitized = __has_feature(thread_sanitizer);
#else
inline constexpr bool kThreadSanitized = false;
#endif

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitized = false;
#endif

inline constexpr bool kSanitized = kThreadSanitized || kAddressSanitized;

// `full` in a plain build, `reduced` under a sanitizer.
template <typename T>
constexpr T Scaled(T full, T reduced) {
  return kSanitized ? reduced : full;
}

// For a slow test of code that runs on one thread only: as Scaled, but `once` under
// ThreadSanitizer, which watches only what threads share and so can find nothing there (the
// other builds run the test at their sizes); it need only go through the test's cases.
template <typename T>
constexpr T ScaledOneThread(T full, T reduced, T once) {
  return kThreadSanitized ? once : Scaled(full, reduced);
}

}  // namespace quarnel::testing
