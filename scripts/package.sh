#!/usr/bin/env bash
# Builds the program alone (no tests, no benchmarks), hardened as the release build
# is, and makes the Debian package of it: vendol_1.1_amd64.deb in the source tree,
# to install as root with `apt-get install ./vendol_1.1_amd64.deb`. Missing Debian
# packages are named first, then installed as root (scripts/deps.sh). Set
# DEBFULLNAME and DEBEMAIL to name yourself as the package's maintainer.
#
# usage: package.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-release"
cd "$root"
bash scripts/deps.sh cmake ninja-build g++ pkg-config libncurses-dev dpkg-dev
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDOL_TESTS=OFF -DVENDOL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vendol vendol_man_page vendol_changelog
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >"$build/cpack.log") || { cat "$build/cpack.log"; exit 1; }
deb=$(find "$build/package" -maxdepth 1 -name 'vendol_*.deb')
cp "$deb" "$root/"
echo "Made $root/$(basename "$deb"); install it as root with: apt-get install ./$(basename "$deb")"
