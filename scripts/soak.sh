#!/usr/bin/env bash
# Soak of nodes posting while Vendol packs: TRIES tries (default 100) of each way a
# node of a DOS BBS posts (tools/node: held, random, farlock, denywrite,
# lockedstart, plain), each on a base of 20,000 messages at a random moment of the
# run. Prints per pattern how many posts went into the packed base, how many into
# a base left in use, and how many were lost; the whole test output goes to
# build/soak.log. Ends non-zero when a post was lost or a try failed.
#
# usage: soak.sh [TRIES [BUILD-DIR]]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tries="${1:-100}"
build="$(realpath "${2:-$root/build}")"
log="$build/soak.log"
nice -n 10 cmake --build "$build" --target vendol vendol_node test_e2e >/dev/null || exit 1

VENDOL_NODE_TRIES="$tries" nice -n 10 "$build/tests/test_e2e" --gtest_filter='Patterns/PostingNodeE2eTest.*' \
  >"$log" 2>&1
status=$?
printf '%-12s %6s %7s %7s %5s %14s\n' pattern tries packed in-use lost 'slowest open'
for pattern in held random farlock denywrite lockedstart plain; do
  line=$(grep "^node $pattern: " "$log" || true)
  if [ -z "$line" ]; then
    printf '%-12s stopped before the end: see %s\n' "$pattern" "$log"
    continue
  fi
  # node P: N tries during D us packs: A packed, B in use, C lost; slowest open S us
  echo "$line" | awk -v p="$pattern" '{printf "%-12s %6s %7s %7s %5s %11s us\n", p, $3, $9, $11, $14, $18}'
done
[ $status -eq 0 ] || echo "the soak failed: see $log"
exit $status
