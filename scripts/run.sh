#!/usr/bin/env bash
# Sets up, builds and starts the program: installs only what building and running need,
# builds only the two programs (build/quarnel and build/quarnel-cli, nothing else), and
# starts the window. Started from build/, whose folder it can write, it keeps Quarnel.ini
# and the reports beside itself.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
if [ ! -x build/quarnel ]; then echo "run.sh: building build/quarnel and build/quarnel-cli"; fi
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build --target quarnel quarnel-cli -- --quiet
exec build/quarnel "$@"
