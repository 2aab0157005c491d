#!/usr/bin/env bash
# Builds Vendol, generates a demo BBS in a scratch directory and packs every base there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vendol vendol_demo
demo="${1:-$root/demo-bbs}"
rm -rf "$demo"
mkdir -p "$demo"
./build/tools/vendol_demo "$demo"
cd "$demo"
set +e
"$root/build/src/vendol" = /F "/L:vendol.log"
code=$?
set -e
echo "vendol ended with exit code $code; the demo BBS is in $demo (log: $demo/vendol.log)"
