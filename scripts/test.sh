#!/usr/bin/env bash
# Builds Vendol and runs every test: the normal build, then the sanitizer build.
# Each finished test gets one short line (on a terminal, passed tests share one
# rewritten line); a failed test's output follows its line. Every phase runs, also
# after a failure in one before it (the tests of a build that failed are not run),
# and each says how long it took. The last lines name the tests that failed, give
# the total time, and count the tests of both builds: "N passed, N failed, N
# skipped". Ends non-zero when a build or a test failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh || exit 1
jobs=$(nproc)
overwrite=0
[ -t 1 ] && overwrite=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0 skipped=0
failures=()
script_start=$SECONDS

# Adds a phase's counts (a file written by short_ctest.awk) to the totals.
add_counts() {
  local p f s name
  read -r p f s <"$1" || return 0
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  while read -r name; do failures+=("$2: $name"); done < <(tail -n +2 "$1")
}

# A check that is one process and not a ctest test counts as one test.
count_check() {
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)) failures+=("$1"); fi
}

# Runs one phase: its title, then the command, then how long it took and whether
# it failed. Returns the command's status.
phase() {
  local title=$1 start=$SECONDS status
  shift
  echo "== $title"
  "$@"
  status=$?
  local took=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then echo "== $title took ${took} s"; else echo "== $title FAILED after ${took} s"; fi
  return "$status"
}

build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

run_tests() {
  local counts="$work/counts-$1"
  ctest --preset "$1" -j "$jobs" | awk -v overwrite="$overwrite" -v counts="$counts" -f scripts/short_ctest.awk
  local status=${PIPESTATUS[0]}
  add_counts "$counts" "$1"
  return "$status"
}

# The kill test and the full power-cut set, side by side: each is one process, so
# the set is split into one shard per core and the kill test runs beside them.
# Their lines are shown in order once all have ended.
long_checks() {
  local logs pids=() names=() failed_any=0
  logs="$work/long"
  mkdir -p "$logs"
  bash tests/kill_test.sh build/src/vendol build/tools/vendol_bigbase "${VENDOL_KILLS:-200}" >"$logs/kill" 2>&1 &
  pids+=($!) names+=(kill)
  for ((shard = 0; shard < jobs; shard++)); do
    VENDOL_CRASH_FULL=1 GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
      build/tests/test_e2e --gtest_filter='Runs/PowerCutTest.*' >"$logs/cut$shard" 2>&1 &
    pids+=($!) names+=("cut$shard")
  done
  local status=()
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then status[i]=0; else status[i]=1; failed_any=1; fi
  done
  echo "== kill test"
  cat "$logs/kill"
  count_check "kill test" "${status[0]}"
  echo "== power-cut test, full set ($jobs shards)"
  for i in "${!names[@]}"; do
    [ "${names[$i]}" = kill ] && continue
    if [ "${status[$i]}" -eq 0 ]; then
      grep -E '^(in order|reordering)' "$logs/${names[$i]}" || true
    else
      cat "$logs/${names[$i]}"
    fi
    count_check "power-cut test, shard ${names[$i]#cut}" "${status[$i]}"
  done
  return "$failed_any"
}

broken=0
for preset in default sanitize; do
  if phase "$preset build" build "$preset"; then
    phase "$preset tests" run_tests "$preset" || broken=1
    if [ "$preset" = default ]; then
      phase "kill test and full power-cut set" long_checks || broken=1
    fi
  else
    broken=1
    failures+=("$preset build")
    echo "== $preset tests not run: the build failed"
  fi
done

for failure in "${failures[@]}"; do echo "failed: $failure"; done
echo "== all phases took $((SECONDS - script_start)) s"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$broken" -eq 0 ] && [ "$failed" -eq 0 ]
