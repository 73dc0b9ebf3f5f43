#!/usr/bin/env bash
# Sets up, builds and runs every test, stage by stage, each in its own build folder (so the
# program's build/ stays as it is):
#   program    the README's Install commands as written, without GoogleTest (the tests off),
#              in build-program/ (tests/readme_install_test.sh); one test, run beside the
#              normal stage
#   normal     g++, the whole suite without the fuzzers
#   sanitizer  clang with AddressSanitizer and UndefinedBehaviorSanitizer, the suite and
#              the fuzz targets, each fuzzed for QUARNEL_FUZZ_SECONDS (30 by default); no
#              benchmarks
#   threads    clang with ThreadSanitizer, only the core's tests (the map engine runs its
#              clusters on threads): no window, no quarnel-cli, no benchmarks
# The stages build with line tables for debug information only (enough for the sanitizers'
# reports to name files and lines) and through ccache when it is installed.
# The last line sums the tests of every stage: "N passed, N failed"; a stage that does not
# configure, build or run its tests counts as one failure. The exit status is non-zero when
# anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test || exit 1

jobs=$(nproc)
fuzz_seconds=${QUARNEL_FUZZ_SECONDS:-30}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

passed=0
failed=0
broken=()

if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

# stage <name> <build folder> [--ctest <ctest arguments>...] <cmake arguments>...
# Configures and builds the folder and runs its tests (with the ctest arguments); adds ctest's
# totals to the sums. A stage that does not get as far as ctest's totals counts as one failure.
stage() {
  local name=$1 dir=$2
  shift 2
  local cmake_args=() ctest_args=()
  while [ $# -gt 0 ]; do
    if [ "$1" = --ctest ]; then
      shift
      ctest_args=("$@")
      break
    fi
    cmake_args+=("$1")
    shift
  done
  echo "== $name ($dir)"
  mkdir -p "$dir"
  if ! cmake -S . -B "$dir" -G Ninja -DQUARNEL_BUILD_TESTS=ON "${cmake_args[@]}" \
    >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    broken+=("$name")
    return
  fi
  if ! cmake --build "$dir" -j "$jobs" -- --quiet; then
    broken+=("$name")
    return
  fi
  local log="$dir/ctest.log"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${ctest_args[@]}" 2>&1 | tee "$log"
  # ctest ends with "N% tests passed, F tests failed out of T".
  local totals
  totals=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$totals" ]; then
    broken+=("$name")
    return
  fi
  local f t
  f=$(echo "$totals" | awk '{print $1}')
  t=$(echo "$totals" | awk '{print $NF}')
  passed=$((passed + t - f))
  failed=$((failed + f))
}

# check <name> <command>...: a stage that is one test, passed when the command succeeds.
check() {
  local name=$1
  shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "$name: failed"
    failed=$((failed + 1))
  fi
}

# The program stage builds beside the normal one (its log shown when both are done).
mkdir -p build-program
rm -f build-program/stage.result
(check program bash tests/readme_install_test.sh build-program >build-program/stage.log 2>&1
 echo "$passed $failed" >build-program/stage.result) &
program_stage=$!

gcc_lines=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
clang_lines=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG")
stage normal build-test -DCMAKE_CXX_COMPILER=g++ "${gcc_lines[@]}" --ctest -LE fuzz

wait "$program_stage"
cat build-program/stage.log
p=0 f=1  # a stage that ended without its result counts as one failure
if [ -f build-program/stage.result ]; then read -r p f <build-program/stage.result; fi
passed=$((passed + p))
failed=$((failed + f))

stage sanitizer build-asan -DCMAKE_CXX_COMPILER=clang++ "${clang_lines[@]}" -DQUARNEL_SANITIZE=ON \
  -DQUARNEL_FUZZ=ON -DQUARNEL_BUILD_BENCH=OFF -DQUARNEL_FUZZ_SECONDS="$fuzz_seconds"
stage threads build-tsan -DCMAKE_CXX_COMPILER=clang++ "${clang_lines[@]}" -DQUARNEL_TSAN=ON \
  -DQUARNEL_BUILD_UI=OFF -DQUARNEL_BUILD_CLI=OFF -DQUARNEL_BUILD_BENCH=OFF

if [ "${#broken[@]}" -gt 0 ]; then
  echo "stages that did not configure, build or run: ${broken[*]}"
  failed=$((failed + ${#broken[@]}))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
