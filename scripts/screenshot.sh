#!/usr/bin/env bash
# Takes the README's picture of the window: starts the program under a virtual X server of
# 1280 × 800, has it make a map (a helper preloaded into it types a fixed seed and presses the
# button), photographs the screen once the map and its figures are shown, and keeps the part
# the window covers, in docs/window.png. The program runs from a copy in a temporary folder,
# which takes its settings file and report. QUARNEL_BUILD_DIR names the build folder (build/
# by default); it must be configured (cmake -S . -B build). With QUARNEL_SCREENSHOT_EDIT=1 the
# picture shows the edit mode with a box of planets selected, in docs/edit-mode.png; with
# QUARNEL_SCREENSHOT_ZOOM=N the map zoomed in N steps around its centre (the central pair of
# clusters), in docs/window-zoom.png. QUARNEL_SCREENSHOT_SIZE sets the screen (1280x800 by
# default) and QUARNEL_SCREENSHOT_OUT the picture's path.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh pictures
build_dir=${QUARNEL_BUILD_DIR:-build}
out=docs/window.png
if [ -n "${QUARNEL_SCREENSHOT_EDIT:-}" ]; then out=docs/edit-mode.png; fi
if [ -n "${QUARNEL_SCREENSHOT_ZOOM:-}" ]; then out=docs/window-zoom.png; fi
out=${QUARNEL_SCREENSHOT_OUT:-$out}
screen=${QUARNEL_SCREENSHOT_SIZE:-1280x800}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "screenshot.sh: $build_dir is not configured; run cmake -S . -B $build_dir first" >&2
  exit 1
fi
cmake --build "$build_dir" --target quarnel quarnel_screenshot_driver
driver="$(cd "$build_dir" && pwd)/src/ui/libquarnel_screenshot_driver.so"
mkdir -p "$(dirname "$out")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build_dir/quarnel" "$work/quarnel"

# Inside the X server: start the window, wait until the helper says the map is shown,
# photograph the screen, stop.
xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
  set -euo pipefail
  program=$1 picture=$2 driver=$3 log=$4
  LD_PRELOAD="$driver" "$program" 2>"$log" &
  pid=$!
  for _ in $(seq 1 600); do
    if grep -qx ready "$log" || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if ! grep -qx ready "$log"; then
    cat "$log" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  import -window root "$picture.full.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' screenshot "$work/quarnel" "$out" "$driver" "$work/driver.log"

# The root window is black around the program's window: cut it away.
convert "$out.full.png" -trim +repage "$out"
rm -f "$out.full.png"
echo "screenshot.sh: wrote $out"
