#!/usr/bin/env bash
# Installs, from Debian packages, what one use of the project needs:
#   install-deps.sh run       building and running the program (scripts/run.sh)
#   install-deps.sh test      that, plus the test tools (scripts/test.sh); the default
#   install-deps.sh pictures  that of run, plus what remakes the committed pictures
#                             (scripts/screenshot.sh, scripts/icons.sh)
# Safe to run again: it installs only what is missing and runs apt-get update only when
# something is.
set -euo pipefail

use=${1:-test}

# Compiler, build tools, Qt Widgets with its Russian texts, a font for the window, and the
# option parser of the command-line program.
run_packages=(
  cmake ninja-build g++
  qt6-base-dev qt6-svg-dev libgl-dev qt6-translations-l10n fonts-dejavu-core
  libcli11-dev
)
# The second compiler with its sanitizer and fuzzer runtimes and its linker, GoogleTest,
# locales with a decimal comma, the checkers of the installed desktop files and of the
# report's type, what the Debian package is made with (dpkg-shlibdeps, file) and checked with
# (lintian), and groff for the check of the manual pages.
test_packages=(
  clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev
  locales groff-base
  desktop-file-utils appstream shared-mime-info
  dpkg-dev file lintian
)
# A virtual X server and ImageMagick for the window's picture, rsvg-convert for the icons.
picture_packages=(
  xvfb imagemagick librsvg2-bin
)

case "$use" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  pictures) packages=("${run_packages[@]}" "${picture_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh [run|test|pictures]" >&2
    exit 2
    ;;
esac

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q >/dev/null
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "$use" = test ] || exit 0

# Locales with a decimal comma, used by the tests that prove number texts ignore the
# process locale.
need_gen=0
for loc in de_DE.UTF-8 ru_RU.UTF-8; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc%%.*}\.utf-\?8$"; then
    if ! grep -q "^${loc} UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "${loc} UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    need_gen=1
  fi
done
if [ "$need_gen" -eq 1 ]; then
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
