#!/usr/bin/env bash
# Packs the build into a Debian package with CPack and checks its contents, its runtime
# dependencies (from dpkg-shlibdeps, plus Qt's platform plugins) and that lintian finds
# neither an error nor a warning in it.
# Usage: package_test.sh <build folder> <application id>
set -euo pipefail

build=$1
id=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

base=${QUARNEL_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$base"
work=$(mktemp -d "$base/package-XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/quarnel_*.deb)
[ -f "$deb" ] || fail "no package made"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(echo "$depends" | tr ',' '\n' | awk '{print $1}')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  echo "$names" | grep -qxF -- "$package" || fail "Depends lacks $package"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/games/quarnel ./usr/games/quarnel-cli "./usr/share/applications/$id.desktop" \
  "./usr/share/metainfo/$id.metainfo.xml" "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
  ./usr/share/man/man1/quarnel.1.gz ./usr/share/man/man1/quarnel-cli.1.gz \
  ./usr/share/doc/quarnel/copyright ./usr/share/doc/quarnel/changelog.gz; do
  echo "$contents" | grep -qx -- "$file" || fail "the package lacks $file"
done
if echo "$contents" | grep -q '^\./usr/bin/'; then fail "the package has programs in /usr/bin"; fi

# Debian's checks of the package; root is warned that lintian should not run as root.
status=0
lintian --no-cfg --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings"
echo "package_test: passed"
