#!/usr/bin/env bash
# Sets up, builds and starts the program. It keeps Quarnel.ini and the reports beside
# itself, in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
exec build/quarnel "$@"
