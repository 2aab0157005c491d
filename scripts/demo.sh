#!/usr/bin/env bash
# Builds Vendol, generates a demo BBS in a scratch directory and packs every base there.
#
# usage: demo.sh [DIR]   (default ./demo-bbs in the source tree)
#
# DIR may be new, empty, or a demo this script made before (it holds the marker file
# below); any other directory is refused, never emptied. Missing Debian packages
# are named first, then installed as root (scripts/deps.sh).
set -euo pipefail
marker=.vendol-demo-bbs
root="$(cd "$(dirname "$0")/.." && pwd)"
demo="$(realpath -m -- "${1:-$root/demo-bbs}")"

if [ -e "$demo" ] && [ ! -d "$demo" ]; then
  echo "demo.sh: $demo is not a directory; refusing to touch it" >&2
  exit 1
fi
if [ -d "$demo" ] && [ -n "$(ls -A -- "$demo")" ] && [ ! -f "$demo/$marker" ]; then
  echo "demo.sh: $demo is not empty and was not made by demo.sh (no $marker in it); refusing to touch it" >&2
  exit 1
fi

cd "$root"
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vendol vendol_demo

# Only a demo of our own is remade: its files go, the directory stays.
if [ -f "$demo/$marker" ]; then
  find "$demo" -mindepth 1 -delete
fi
mkdir -p "$demo"
echo "A demo BBS made by Vendol's scripts/demo.sh, which may delete and remake this directory." >"$demo/$marker"
./build/tools/vendol_demo "$demo"
cd "$demo"
set +e
"$root/build/src/vendol" = /F "/L:vendol.log"
code=$?
set -e
echo "vendol ended with exit code $code; the demo BBS is in $demo (log: $demo/vendol.log)"
