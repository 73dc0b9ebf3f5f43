// How much work the slow differential tests do: all of it in a plain build, less under
// ThreadSanitizer, where each step costs 5 to 15 times as much. There the comparisons still
// cover every case (and every thread count where threads are compared), with fewer seeds or
// shorter inputs; the plain build runs them in full.
#pragma once

namespace quarnel::testing {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitized = true;
#else
inline constexpr bool kThreadSanitized = false;
#endif
#else
inline constexpr bool kThreadSanitized = false;
#endif

// `full` in a plain build, `reduced` under ThreadSanitizer.
template <typename T>
constexpr T Scaled(T full, T reduced) {
  return kThreadSanitized ? reduced : full;
}

}  // namespace quarnel::testing
