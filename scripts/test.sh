#!/usr/bin/env bash
# Builds Vendol and runs every test: the normal build, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
  if [ "$preset" = default ]; then
    echo "== kill test"
    bash tests/kill_test.sh build/src/vendol build/tools/vendol_bigbase "${VENDOL_KILLS:-200}"
  fi
done
