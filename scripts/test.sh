#!/usr/bin/env bash
# Sets up, builds and runs every test, stage by stage (so the program's build/ stays as it is):
#   program    the README's Install commands as written, without GoogleTest (the tests off),
#              in build-test/ (tests/readme_install_test.sh); one test
#   normal     g++, the whole suite without the fuzzers, in the same folder: the program
#              stage's Release build with the tests added, so the programs and libraries are
#              compiled once for both and the suite tests the build that is installed; the
#              benchmarks are built with it, only to see that they build (no test runs them)
#   sanitizer  clang with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/, the
#              suite and the fuzz targets, each fuzzed for QUARNEL_FUZZ_SECONDS (30 by
#              default, less on fewer than 12 processors: see fuzz_seconds); the window's
#              and quarnel-cli's own code unoptimised (QUARNEL_PROGRAM_CXX_FLAGS); no
#              benchmarks, no tests of the installation or the package
#   threads    clang with ThreadSanitizer in build-tsan/, only the test programs of the core's
#              code that runs on several threads (QUARNEL_THREADED_TESTS_ONLY: the map
#              engine, the run and its session, the map's reading, the figures) and the
#              libraries they use: no window, no quarnel-cli, no benchmarks
# The three builds run side by side (each as many jobs as there are processors), each stage's
# tests as soon as its build is done; the fuzzers
# run last, on their own, so that each has a processor for all of its time. Every stage's
# output is shown in the order above, with its times. The test programs' own sources are
# compiled without optimisation (the code they test keeps its build's flags). The clang
# stages build with line tables for debug information only (enough for the sanitizers'
# reports to name files and lines) and link with lld, several times quicker than the
# default linker at their programs; all of them go through ccache when it is installed.
# The last line sums the tests of every stage: "N passed, N failed"; a stage that does not
# configure, build or run its tests counts as one failure. The exit status is non-zero when
# anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test || exit 1

jobs=$(nproc)
# The twelve fuzz runs go as many at once as there are processors: each fuzzes 30 s where all
# twelve run at once, and on fewer processors so long that they are done in about 30 s (at
# least 5 s each). QUARNEL_FUZZ_SECONDS sets it.
fuzz_seconds=${QUARNEL_FUZZ_SECONDS:-$((jobs >= 12 ? 30 : (jobs > 2 ? 5 * jobs / 2 : 5)))}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

test_flags=(-DQUARNEL_TEST_CXX_FLAGS=-O0)
clang_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG"
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)

# Each stage writes its output to <folder>/stage.log and its sums, "passed failed broken",
# to <folder>/stage.result (broken: 1 when it did not get as far as its tests' totals).
passed=0
failed=0
broken=()

# seconds_since <start>: whole seconds from <start> (date +%s) to now.
seconds_since() { echo $(($(date +%s) - $1)); }

# configure <folder> <cmake arguments>...
configure() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log"
    return 1
  }
}

# build <folder>: the folder's default targets, as many jobs as processors.
build() { cmake --build "$1" -j "$jobs" -- --quiet; }

# run_tests <folder> <result file> <ctest arguments>...: runs the tests and adds ctest's totals
# ("N% tests passed, F tests failed out of T") to the result file's "passed failed".
run_tests() {
  local dir=$1 result=$2
  shift 2
  local log
  log=$(mktemp "$dir/ctest-XXXXXX.log")
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log"
  local totals
  totals=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  rm -f "$log"
  [ -n "$totals" ] || return 1
  local p=0 f=0 t
  [ -f "$result" ] && read -r p f _ <"$result"
  t=$(echo "$totals" | awk '{print $NF}')
  f=$((f + $(echo "$totals" | awk '{print $1}')))
  p=$((p + t - $(echo "$totals" | awk '{print $1}')))
  echo "$p $f 0" >"$result"
}

# mark_broken <result file>: the stage did not get as far as its tests' totals.
mark_broken() {
  local p=0 f=0
  [ -f "$1" ] && read -r p f _ <"$1"
  echo "$p $f 1" >"$1"
}

# unit_stage <name> <folder> [--ctest <ctest arguments>...] <cmake arguments>...: configures,
# builds and tests the folder.
unit_stage() {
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
  local result=$dir/stage.result t0 t1 t2
  mkdir -p "$dir"
  echo "0 0 1" >"$result"
  echo "== $name ($dir)"
  t0=$(date +%s)
  configure "$dir" -DQUARNEL_BUILD_TESTS=ON "${test_flags[@]}" "${cmake_args[@]}" || return
  t1=$(date +%s)
  build "$dir" || return
  t2=$(date +%s)
  rm -f "$result"
  run_tests "$dir" "$result" "${ctest_args[@]}" || { mark_broken "$result"; return; }
  echo "== $name: configure $((t1 - t0)) s, build $((t2 - t1)) s, tests $(seconds_since "$t2") s"
}

# The program stage, then the normal stage in its folder (the README's configure chose the
# compiler from CXX; this stage is g++'s).
gnu_stages() {
  local t0
  mkdir -p build-test
  t0=$(date +%s)
  echo "== program"
  if CXX=g++ bash tests/readme_install_test.sh build-test; then
    echo "1 0 0" >build-test/program.result
  else
    echo "program: failed"
    echo "0 1 0" >build-test/program.result
  fi
  echo "== program: $(seconds_since "$t0") s"
  unit_stage normal build-test -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF -DQUARNEL_BUILD_BENCH=ON \
    --ctest -LE fuzz
}

sanitizer_stage() {
  unit_stage sanitizer build-asan -DCMAKE_CXX_COMPILER=clang++ "${clang_flags[@]}" \
    -DQUARNEL_SANITIZE=ON -DQUARNEL_FUZZ=ON -DQUARNEL_FUZZ_SECONDS="$fuzz_seconds" \
    -DQUARNEL_PROGRAM_CXX_FLAGS=-O0 -DQUARNEL_BUILD_BENCH=OFF -DQUARNEL_BUILD_INSTALL_TESTS=OFF \
    --ctest -LE '^fuzz$'
}

threads_stage() {
  unit_stage threads build-tsan -DCMAKE_CXX_COMPILER=clang++ "${clang_flags[@]}" \
    -DQUARNEL_TSAN=ON -DQUARNEL_THREADED_TESTS_ONLY=ON -DQUARNEL_BUILD_UI=OFF \
    -DQUARNEL_BUILD_CLI=OFF -DQUARNEL_BUILD_BENCH=OFF
}

# show <log> <result file>: prints a finished stage's output and adds its sums.
show() {
  cat "$1"
  local p=0 f=0 b=1
  [ -f "$2" ] && read -r p f b <"$2"
  passed=$((passed + p))
  failed=$((failed + f))
  return "$b"
}

mkdir -p build-test build-asan build-tsan
rm -f build-test/*.result build-asan/stage.result build-tsan/stage.result
gnu_stages >build-test/stages.log 2>&1 &
gnu=$!
sanitizer_stage >build-asan/stage.log 2>&1 &
sanitizer=$!
threads_stage >build-tsan/stage.log 2>&1 &
threads=$!

wait "$gnu"
show build-test/stages.log build-test/program.result || broken+=(program)
# The normal stage's part of the log follows the program stage's: its sums are its own.
p=0 f=0 b=1
[ -f build-test/stage.result ] && read -r p f b <build-test/stage.result
passed=$((passed + p))
failed=$((failed + f))
[ "$b" -eq 0 ] || broken+=(normal)

wait "$sanitizer"
wait "$threads"
# The fuzzers, once nothing else runs.
if [ -f build-asan/stage.result ] && read -r _ _ b <build-asan/stage.result && [ "$b" -eq 0 ]; then
  t0=$(date +%s)
  {
    echo "== sanitizer: the fuzzers"
    run_tests build-asan build-asan/stage.result -L '^fuzz$' || mark_broken build-asan/stage.result
    echo "== sanitizer: fuzzers $(seconds_since "$t0") s"
  } >>build-asan/stage.log 2>&1
fi
show build-asan/stage.log build-asan/stage.result || broken+=(sanitizer)
show build-tsan/stage.log build-tsan/stage.result || broken+=(threads)

if [ "${#broken[@]}" -gt 0 ]; then
  echo "stages that did not configure, build or run: ${broken[*]}"
  failed=$((failed + ${#broken[@]}))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
