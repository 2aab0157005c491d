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

# The kill test and the full power-cut set, side by side: each is one process, so
# the set is split into one shard per core and the kill test runs beside them.
# Their lines are shown in order once all have ended.
long_checks() {
  local logs pids=() names=() failed=0
  logs=$(mktemp -d)
  bash tests/kill_test.sh build/src/vendol build/tools/vendol_bigbase "${VENDOL_KILLS:-200}" >"$logs/kill" 2>&1 &
  pids+=($!) names+=(kill)
  for ((shard = 0; shard < jobs; shard++)); do
    VENDOL_CRASH_FULL=1 GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
      build/tests/test_e2e --gtest_filter='Runs/PowerCutTest.*' >"$logs/cut$shard" 2>&1 &
    pids+=($!) names+=("cut$shard")
  done
  local status=()
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then status[i]=0; else status[i]=1; failed=1; fi
  done
  echo "== kill test"
  cat "$logs/kill"
  echo "== power-cut test, full set ($jobs shards)"
  for i in "${!names[@]}"; do
    [ "${names[$i]}" = kill ] && continue
    if [ "${status[$i]}" -eq 0 ]; then
      grep -E '^(in order|reordering)' "$logs/${names[$i]}" || true
    else
      cat "$logs/${names[$i]}"
    fi
  done
  rm -rf "$logs"
  return "$failed"
}

# Each phase's line ends with the time the one before it took.
phase() {
  [ -n "${phase_name:-}" ] && took=" ($phase_name took $((SECONDS - phase_start)) s)" || took=""
  phase_name=$1 phase_start=$SECONDS
  echo "== $1$took"
}

for preset in default sanitize; do
  phase "$preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  phase "$preset tests"
  ctest --preset "$preset" -j "$jobs" | awk -v overwrite="$overwrite" -f scripts/short_ctest.awk
  if [ "$preset" = default ]; then
    phase "kill test and full power-cut set"
    long_checks
  fi
done
phase "end"
