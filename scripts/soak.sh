#!/usr/bin/env bash
# Soak of nodes using a base while Vendol packs it: TRIES tries (default 100) of
# each pattern, each on a fresh copy of a base of 20,000 messages, with a node that
# posts at a random moment of the run:
#   held, random, farlock, denywrite, lockedstart, plain
#                 the ways a node of a DOS BBS posts (tools/node)
#   readers       beside a node that only reads, opening the base every 100 ms
#   stop          the run stopped (SIGTSTP) at a random moment and continued 50 to
#                 300 ms later; while stopped, it must hold no lease
#   killatswap    the run killed (SIGKILL) near the end of the pack, where the swap
#                 is, then run again
#   betweenswaps  a node opening the base between the two swaps, or after both
#                 through a path resolved before (through the file-system seam)
#   noleases      leases refused, as for a run by a user who does not own the files,
#                 with a node that locks before it writes
# Prints per pattern how many tries packed the base with the post (exit code 0),
# left it in use with the post (11) or lost the post, how many left a base stuck
# (the next run could not pack it, or a stopped run still held it), and the slowest
# open a node made; the whole test output goes to build/soak.log. Ends non-zero
# when a post was lost, a base was stuck or a try failed.
#
# usage: soak.sh [TRIES [BUILD-DIR]]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tries="${1:-100}"
build="$(realpath "${2:-$root/build}")"
log="$build/soak.log"
nice -n 10 cmake --build "$build" --target vendol vendol_node test_e2e >/dev/null || exit 1

started=$(date +%s)
VENDOL_NODE_TRIES="$tries" nice -n 10 "$build/tests/test_e2e" \
  --gtest_filter='Patterns/PostingNodeE2eTest.*:SoakPatternsE2eTest.*' >"$log" 2>&1
status=$?
printf '%-12s %6s %7s %7s %5s %5s %14s\n' pattern tries packed in-use lost stuck 'slowest open'
for pattern in held random farlock denywrite lockedstart plain readers stop killatswap betweenswaps noleases; do
  line=$(grep "^node $pattern: " "$log" || true)
  if [ -z "$line" ]; then
    printf '%-12s stopped before the end: see %s\n' "$pattern" "$log"
    continue
  fi
  # node P: N tries during D us packs: A packed, B in use, C lost, E stuck; slowest open S us [(more)]
  echo "$line" | awk -v p="$pattern" '{printf "%-12s %6s %7s %7s %5s %5s %11s us\n", p, $3, $9, $11, $14, $16, $20}'
done
# What some patterns say besides, in brackets after their counts.
sed -n 's/^node \([a-z]*\): .* us (\(.*\))$/\1: \2/p' "$log"
echo "$(( $(date +%s) - started )) s"
[ $status -eq 0 ] || echo "the soak failed: see $log"
exit $status
