#!/usr/bin/env bash
# Builds the Debian package build-deb/qx7719k-tool_VERSION_ARCH.deb (preset "deb": cpack over a
# build with no tests or benchmarks), runs the package suite on it (contents, the executables
# from an unpacked copy, lintian), and lists what it holds. Installs the packaging tools first
# when any is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-dev: dpkg-shlibdeps and dpkg-buildflags; file: cpack's test for executables;
# librsvg2-bin: the PNG icons; the rest check the package.
scripts/ensure-deps.sh dpkg-dev file librsvg2-bin lintian appstream man-db desktop-file-utils

cmake --workflow --preset deb
deb=$(ls -t build-deb/qx7719k-tool_*.deb | head -n 1)
echo "Contents of $deb:"
dpkg-deb -c "$deb"
echo "Install it with: sudo apt install ./$deb"
