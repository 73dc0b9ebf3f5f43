#!/usr/bin/env bash
# Sets up, builds and starts the program. It keeps Quarnel.ini and the reports beside
# itself, in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/quarnel ]; then
  exec build/quarnel "$@"
fi
echo "run.sh: the core library and its tests are built; the window program is not part of the build yet."
