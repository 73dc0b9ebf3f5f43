#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the desktop entry and the AppStream
# file with their validators, and starts the installed program (offscreen, its button
# pressed by the preloaded driver) as a user who cannot write the prefix's bin/.
# Usage: install_test.sh <build folder> <driver library> <application id>
set -euo pipefail

build=$1
driver=$2
id=$3
# shellcheck source=installed_files.sh
source "$(dirname "$0")/installed_files.sh"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# As root the program runs as nobody (uid 65534), who must reach the prefix and its home: the
# test's folder goes where that user can enter (the build's own folder may lie under a folder
# only root can enter, as a clone under /root or a mktemp -d does).
reachable() {
  [ "$(id -u)" -ne 0 ] || setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$1"
}
base=
for candidate in "${QUARNEL_TEST_TMP:-}" "${TMPDIR:-}" /tmp /var/tmp; do
  [ -n "$candidate" ] || continue
  mkdir -p "$candidate" 2>/dev/null || continue
  if reachable "$candidate"; then
    base=$candidate
    break
  fi
done
[ -n "$base" ] || fail "no folder for the test that uid 65534 can enter"
work=$(mktemp -d "$base/install-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

while read -r file; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done < <(installed_files "$id")
[ -x "$prefix/bin/quarnel" ] || fail "bin/quarnel is not executable"
"$prefix/bin/quarnel-cli" --version | grep -q '^quarnel-cli ' || fail "bin/quarnel-cli does not run"
grep -q '^Exec=quarnel %f$' "$prefix/share/applications/$id.desktop" || fail "Exec is not quarnel %f"
grep -q '^MimeType=application/x-orbivex-report;$' "$prefix/share/applications/$id.desktop" ||
  fail "the desktop entry does not take reports"
grep -q "^Icon=$id\$" "$prefix/share/applications/$id.desktop" || fail "Icon is not $id"
grep -q '<project_license>MIT</project_license>' "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream file does not name the licence"
grep -q '<screenshot type="default">' "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream file has no screenshot"
grep -q '^MIT License$' "$prefix/share/doc/quarnel/LICENSE" || fail "LICENSE is not MIT"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$prefix/share/doc/quarnel/copyright" || fail "copyright is not in Debian's format"

desktop-file-validate "$prefix/share/applications/$id.desktop"

# The report's type: a report is known by its name and by its first bytes.
mime=$work/mime
mkdir -p "$mime/packages"
cp "$prefix/share/mime/packages/$id.xml" "$mime/packages/"
update-mime-database "$mime" >/dev/null
grep -q '^application/x-orbivex-report:\*\.rep$' "$mime/globs" || fail "no glob *.rep for reports"
grep -q 'application/x-orbivex-report' "$mime/magic" || fail "reports are not known by their first bytes"
grep -qx 'application/x-orbivex-report text/plain' "$mime/subclasses" || fail "a report is not text"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"

# The program's user: root writes everywhere, so as root the program runs as nobody, who
# owns only its home; any other user gets a bin/ without write permission.
home=$work/home
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$driver" "$work/driver.so"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$home" "$work/runtime"
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod a-w "$prefix/bin"
fi
if "${run_as[@]}" touch "$prefix/bin/probe" 2>/dev/null; then
  fail "the test user can write $prefix/bin"
fi

programs=$(ls "$prefix/bin")
log=$work/run.log
set +e
timeout 120 "${run_as[@]}" env -i HOME="$home" XDG_RUNTIME_DIR="$work/runtime" \
  PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LD_PRELOAD="$work/driver.so" \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
  "$prefix/bin/quarnel" >"$log" 2>&1
status=$?
set -e
cat "$log"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q '^press: ' "$log" || fail "the driver did not press the button"

# Nothing lands in bin/.
[ "$(ls "$prefix/bin")" = "$programs" ] || fail "bin/ holds more than the programs: $(ls "$prefix/bin")"

# Where bin/ cannot be written, the settings go to the user's configuration folder and the
# report to the user's documents, both made on the way, with no error box.
settings=$home/.config/Quarnel/Quarnel.ini
report=$home/Documents/Quarnel/Kesmor1.rep
grep -q '^box: Unable\|^box: Cannot\|^box: Stream' "$log" && fail "an error box was shown"
grep -qxF "box: Ok. -> $report" "$log" || fail "no message naming $report"
[ -f "$settings" ] || fail "no settings file at $settings"
head -c 10 "$settings" | grep -q '^\[Tavi-10\]' || fail "$settings is not the settings file"
grep -q $'^SizeMap=300\r$' "$settings" || fail "$settings lacks SizeMap=300"
[ -s "$report" ] || fail "no report at $report"
head -1 "$report" | grep -q $'^Orbivex Kesmor1 FULL Report Turn 0 \r$' || fail "$report is not a report"
if [ -n "${run_as[*]}" ] && [ "$(stat -c %u "$settings") $(stat -c %u "$report")" != "65534 65534" ]; then
  fail "the files do not belong to the user"
fi
echo "install_test: passed"
