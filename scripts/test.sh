#!/usr/bin/env bash
# Builds Vendol and runs every test: the normal build, then the sanitizer build.
# Each finished test gets one short line (on a terminal, passed tests share one
# rewritten line); a failed test's output follows its line. Ends non-zero when a
# build or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
overwrite=0
[ -t 1 ] && overwrite=1
for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs" | awk -v overwrite="$overwrite" -f scripts/short_ctest.awk
  if [ "$preset" = default ]; then
    echo "== kill test"
    bash tests/kill_test.sh build/src/vendol build/tools/vendol_bigbase "${VENDOL_KILLS:-200}"
    echo "== power-cut test, full set"
    VENDOL_CRASH_FULL=1 build/tests/test_e2e --gtest_filter='Runs/PowerCutTest.*' | grep -E '^(in order|reordering)|FAILED'
  fi
done
