#!/usr/bin/env bash
# Follows the README's Install section as a newcomer would, on a machine without GoogleTest:
# runs its commands as written (only the build folder and the prefix named here), then checks
# what the prefix holds and that the command-line program runs from it.
# The folder may hold an earlier build, whose cache is dropped first.
# Usage: readme_install_test.sh <build folder> [<application id>]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$1
id=${2:-io.github.quarnel.Quarnel}
# shellcheck source=installed_files.sh
source "$(dirname "$0")/installed_files.sh"
prefix=$dir/prefix

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The first block of commands under "## Install".
commands=$(awk '/^## Install/ { on = 1; next }
                on && /^    / { sub(/^    /, ""); print; found = 1; next }
                on && found && /^[^ ]/ { exit }' README.md)
[ -n "$commands" ] || fail "the README has no Install commands"
echo "$commands" | grep -q -- '--install' || fail "the README's Install commands install nothing"

mkdir -p "$dir"
rm -rf "$prefix"
# The configure starts from no cache, as on a fresh machine (what an earlier build of the
# folder compiled stays, and is used again where its commands are the same).
rm -f "$dir/CMakeCache.txt"
log=$dir/readme-step.log
while IFS= read -r line; do
  # The folder build/ and the prefix /usr/local become this test's; a configure is told
  # that GoogleTest is not there, as on a fresh machine.
  line=$(echo "$line" | sed -E "s# build( |\$)# $dir\\1#g; s#/usr/local#$prefix#g")
  case "$line" in
    *" -S "*) line="$line -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON" ;;
  esac
  echo "+ $line"
  eval "$line" >"$log" 2>&1 || { cat "$log"; fail "'$line' failed"; }
  # What the step said beyond its progress (a compiler's warnings, CMake's).
  grep -Ev '^\[[0-9]+/[0-9]+\] |^-- ' "$log" || true
done <<<"$commands"

while read -r file; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done < <(installed_files "$id")
"$prefix/bin/quarnel-cli" --version | grep -q '^quarnel-cli ' || fail "bin/quarnel-cli does not run"
echo "readme_install_test: passed"
