#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then short fuzzing runs, then the
# Debian package: built with cpack, its contents listed and checked, its executables run from
# an unpacked copy, lintian's verdict.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh mbpoll clang libclang-rt-14-dev xvfb xauth qt6-gtk-platformtheme \
    xdotool x11-utils desktop-file-utils man-db socat

cmake --workflow --preset default
cmake --workflow --preset asan
if [ -x scripts/fuzz-smoke.sh ]; then scripts/fuzz-smoke.sh; fi
scripts/build-deb.sh
