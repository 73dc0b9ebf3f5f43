#!/usr/bin/env bash
# Sets up, builds and runs every test: first the normal build (g++), then the whole suite
# again built by clang with AddressSanitizer and UndefinedBehaviorSanitizer, together with
# the fuzz targets (each fuzzed for QUARNEL_FUZZ_SECONDS, 30 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${QUARNEL_FUZZ_SECONDS:-30}
export QT_QPA_PLATFORM=offscreen

echo "== normal build (g++)"
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -LE fuzz

echo "== sanitizer build (clang, ASan + UBSan, fuzz targets)"
cmake -S . -B build-asan -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUARNEL_SANITIZE=ON \
  -DQUARNEL_FUZZ=ON -DQUARNEL_BUILD_BENCH=OFF -DQUARNEL_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build-asan --output-on-failure -j "$jobs"
