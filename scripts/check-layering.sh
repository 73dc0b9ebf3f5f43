#!/usr/bin/env bash
# Checks that no module includes the header of a module it does not depend on.
# Usage: check-layering.sh <layering file> <source folder>
# The layering file (build/layering.txt, written by CMake from the modules' links) has a
# line "<module>: <modules it may use>..." for each module, whose files are in
# <source folder>/<module>/. Every quoted include "<name>/..." of a module's headers and
# sources whose <name> is a module must name one it may use. Tests (*_test.cc) are left to
# the compiler, which finds only the headers of the modules a test links; so are the files of
# a module whose line is "<module>: *" (the tests' helpers).
# Prints each include that reaches too far, and exits 1 if there is one.
set -euo pipefail

layers=$1
src=$2

declare -A uses
while IFS= read -r line; do
  [ -n "$line" ] || continue
  list=${line#*:}
  uses[${line%%:*}]=" ${list# } "
done <"$layers"
[ "${#uses[@]}" -gt 0 ] || { echo "check-layering: no modules in $layers" >&2; exit 2; }

faults=0
for module in "${!uses[@]}"; do
  [ -d "$src/$module" ] || continue
  [ "${uses[$module]}" != " * " ] || continue
  for file in "$src/$module"/*.h "$src/$module"/*.cc; do
    [ -f "$file" ] || continue
    case "$file" in *_test.cc) continue ;; esac
    while IFS= read -r header; do
      used=${header%%/*}
      [ -n "${uses[$used]+known}" ] || continue
      case "${uses[$module]}" in *" $used "*) continue ;; esac
      list=${uses[$module]# }
      echo "$module/${file##*/}: includes $header, but $module uses only: ${list% }"
      faults=$((faults + 1))
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$file")
  done
done
if [ "$faults" -gt 0 ]; then
  echo "check-layering: $faults includes reach a module that is not depended on"
  exit 1
fi
echo "check-layering: every include of ${#uses[@]} modules stays within their dependencies"
