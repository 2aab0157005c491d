#!/usr/bin/env bash
# Whole-BBS benchmark: BBSes of 16, 64 and 256 bases of 300 messages each (about
# 530 KB of message file per base, 30 % deleted) in one message directory, packed
# headless with "vendol =", against copying the message directory with cp -a and
# syncing. Per size, each round measures both side by side on fresh copies; the
# medians of the rounds are the result, since a shared disk's speed drifts. One
# more run under strace -c -f counts the system calls, and the fsyncs, per base:
# the work for one base should not grow with the number of bases beside it.
#
# usage: whole_bbs.sh [BUILD-DIR [ROUNDS [SIZES]]]
#        (defaults: build, 3, "16 64 256")
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
rounds="${2:-3}"
sizes="${3:-16 64 256}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vendol-whole-XXXXXX")"
trap 'rm -rf "$work"' EXIT

seconds() { date +%s.%N; }
since() { echo "$(seconds) - $1" | bc; }
# Lets the disk finish what the step before handed it, so no timing pays for another.
settle() { sync; sleep 2; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%6s | %10s | %10s | %6s | %10s | %10s\n' bases "vendol s" "cp+sync s" ratio "calls/base" "fsync/base"
for bases in $sizes; do
  "$build/tools/vendol_bigbase" "$work/pristine" 300 1440 30 0 "$bases" >/dev/null
  : >"$work/packs"
  : >"$work/copies"
  for round in $(seq 1 "$rounds"); do
    rm -rf "$work/bbs" "$work/copy"
    cp -a "$work/pristine" "$work/bbs"
    settle
    start=$(seconds)
    cp -a "$work/bbs/MSGS" "$work/copy"
    sync
    since "$start" >>"$work/copies"
    rm -rf "$work/copy"
    settle
    start=$(seconds)
    (cd "$work/bbs" && "$build/src/vendol" = >"$work/pack.txt" 2>&1) || {
      echo "the pack failed:"; cat "$work/pack.txt"; exit 1; }
    since "$start" >>"$work/packs"
  done

  # The system calls of one more pack of a fresh copy.
  rm -rf "$work/bbs"
  cp -a "$work/pristine" "$work/bbs"
  settle
  (cd "$work/bbs" && strace -c -f -o "$work/strace.txt" "$build/src/vendol" = >"$work/pack.txt" 2>&1)
  calls=$(awk '$NF == "total" {print $(NF-2)}' "$work/strace.txt")
  fsyncs=$(awk '$NF == "fsync" {print $4}' "$work/strace.txt")
  pack=$(median <"$work/packs")
  copy=$(median <"$work/copies")
  printf '%6d | %10.2f | %10.2f | %6.1f | %10.0f | %10.2f\n' "$bases" "$pack" "$copy" \
    "$(echo "scale=2; $pack / $copy" | bc)" "$(echo "scale=1; $calls / $bases" | bc)" \
    "$(echo "scale=2; ${fsyncs:-0} / $bases" | bc)"
  rm -rf "$work/pristine" "$work/bbs"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
