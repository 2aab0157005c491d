#!/usr/bin/env bash
# How often a base is packed while a node keeps reading it. Each run packs a fresh
# copy of a base of 60,000 messages of 4 KB while a reader opens its .BRD, reads a little
# and closes it again every 100 ms (or every INTERVAL ms), as the nodes of a busy BBS
# do; counts the runs that packed the base (exit code 0) and those that left it in
# use (11), and prints the median time of a run. A base found in use is tried again
# at once. Goal: every run packs.
#
# usage: reader_pack.sh [BUILD-DIR [RUNS [INTERVAL]]]   (default: build; 10; 100)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
runs="${2:-10}"
interval="${3:-100}"
pause=$(printf '0.%03d' "$interval")
work="$(mktemp -d "${TMPDIR:-/tmp}/vendol-reader-pack-XXXXXX")"
reader=""
trap '[ -n "$reader" ] && kill "$reader" 2>/dev/null; rm -rf "$work"' EXIT
export VENDOL_RETRY_WAIT=0  # the retry of a base in use comes at once

"$build/tools/vendol_bigbase" "$work/pristine" 60000 4096 30 >/dev/null
packed=0 inuse=0 other=0
: >"$work/times"
for run in $(seq 1 "$runs"); do
  rm -rf "$work/bbs"
  cp -a "$work/pristine" "$work/bbs"
  (while :; do head -c 64 "$work/bbs/MSGS/BIG.BRD" >/dev/null; sleep "$pause"; done) &
  reader=$!
  start=$(date +%s%N)
  code=0
  (cd "$work/bbs" && "$build/src/vendol" 0 >/dev/null 2>&1) || code=$?
  echo $(( ($(date +%s%N) - start) / 1000000 )) >>"$work/times"
  kill "$reader" && wait "$reader" 2>/dev/null || true
  reader=""
  case $code in
    0) packed=$((packed + 1)) ;;
    11) inuse=$((inuse + 1)) ;;
    *) other=$((other + 1)); echo "run $run ended with exit code $code" ;;
  esac
done
median=$(sort -n "$work/times" | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
echo "$runs runs under a reader every $interval ms: $packed packed, $inuse in use, $other other; median run $median ms"
