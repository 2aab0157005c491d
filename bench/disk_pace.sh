#!/usr/bin/env bash
# The pack at the disk's pace: one base warm and cold, and whole BBSes of the same
# total size in 16, 64 and 256 bases, each against copying the same bytes and
# syncing them. Rounds are interleaved (every case once per round, the pack and its
# copy side by side on fresh copies, in an order that moves each round), since a
# shared disk's speed drifts; the result is the minimum, median and maximum of the
# rounds for each.
#
#   one base: 65,535 messages (about 520 MB, 30 % deleted), against
#             cp BIG.BRD + sync of the copy
#   N bases:  143,360 messages in all (about 1.14 GB) in N bases of one message
#             directory, "vendol =", against cp -a of the directory + sync
#   cold:     the one base again with the page cache dropped before each timed
#             command (needs root; left out otherwise)
# The copies really copy (--reflink=never): on XFS and btrfs cp would otherwise
# share the blocks and write next to nothing. TMPDIR chooses the file system.
#
# More than one build directory may be given (quoted, separated by spaces): each
# build's pack is then timed in every round beside the others, so two builds can be
# compared on the same disk state. The ratio is each pack's median over the copy's.
# Given two BBS sizes or more, it also tells what an extra base costs the copy and
# each build with the bytes held constant (from the smallest to the largest BBS).
#
# usage: disk_pace.sh ["BUILD-DIR ..." [ROUNDS [CASES]]]
#        (defaults: build, 5, "one cold 16 64 256")
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
read -r -a builds <<<"${1:-$root/build}"
rounds="${2:-5}"
cases="${3:-one cold 16 64 256}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vendol-pace-XXXXXX")"
trap 'rm -rf "$work"' EXIT
for i in "${!builds[@]}"; do builds[i]="$(realpath "${builds[i]}")"; done
bigbase="${builds[0]}/tools/vendol_bigbase"

seconds() { date +%s.%N; }
# Lets the disk finish what the step before handed it, so no timing pays for another.
settle() { sync; sleep 1; }
can_drop() { [ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ]; }
drop() { if [ "$1" = cold ]; then sync; echo 3 >/proc/sys/vm/drop_caches; fi; }
stats() {  # min median max of a file of numbers
  sort -n "$1" | awk '{v[NR]=$1} END {printf "%.3f %.3f %.3f", v[1], v[int((NR+1)/2)], v[NR]}'
}

pristine() {  # the pristine BBS of a case
  case "$1" in
    one | cold) echo "$work/one" ;;
    *) echo "$work/bbs$1" ;;
  esac
}
make_case() {
  local dir
  dir="$(pristine "$1")"
  [ -d "$dir" ] && return
  case "$1" in
    one | cold) "$bigbase" "$dir" 65535 7600 30 >/dev/null ;;
    *) "$bigbase" "$dir" $((143360 / $1)) 7600 30 0 "$1" >/dev/null ;;
  esac
}

# One timed copy of a case's bytes.
time_copy() {
  local kind="$1" dir="$2" start
  rm -rf "$work/run" "$work/copy"
  cp -a "$dir" "$work/run"
  settle
  drop "$kind"
  start=$(seconds)
  if [ "$kind" = one ] || [ "$kind" = cold ]; then
    cp --reflink=never "$work/run/MSGS/BIG.BRD" "$work/copy"
    sync "$work/copy"
  else
    cp -a --reflink=never "$work/run/MSGS" "$work/copy"
    sync
  fi
  echo "$(seconds) - $start" | bc
  rm -rf "$work/copy"
}

# One timed pack of a case by one build.
time_pack() {
  local kind="$1" dir="$2" build="$3" start what=0
  [ "$kind" = one ] || [ "$kind" = cold ] || what="="
  rm -rf "$work/run"
  cp -a "$dir" "$work/run"
  settle
  drop "$kind"
  start=$(seconds)
  (cd "$work/run" && "$build/src/vendol" "$what" >"$work/pack.txt" 2>&1) || {
    echo "the pack failed:" >&2; cat "$work/pack.txt" >&2; exit 1; }
  echo "$(seconds) - $start" | bc
}

list=""
for c in $cases; do
  if [ "$c" = cold ] && ! can_drop; then echo "cold: the page cache cannot be dropped here; left out"; continue; fi
  make_case "$c"
  list="$list $c"
done
sync
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
# Who goes first moves on each round (the copy, then each build), so that no one
# always runs right after the same other.
turns=$((${#builds[@]} + 1))
for round in $(seq 1 "$rounds"); do
  for c in $list; do
    for k in $(seq 0 $((turns - 1))); do
      i=$(((k + round) % turns))
      if [ "$i" = 0 ]; then
        time_copy "$c" "$(pristine "$c")" >>"$work/copy.$c"
      else
        time_pack "$c" "$(pristine "$c")" "${builds[i - 1]}" >>"$work/pack.$c.$((i - 1))"
      fi
    done
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%-6s | %-24s | %-5s | %-24s | %s\n' case "copy s (min med max)" build "pack s (min med max)" "ratio of medians"
for c in $list; do
  read -r cmin cmed cmax <<<"$(stats "$work/copy.$c")"
  for i in "${!builds[@]}"; do
    read -r pmin pmed pmax <<<"$(stats "$work/pack.$c.$i")"
    printf '%-6s | %6.3f %6.3f %6.3f     | %-5s | %6.3f %6.3f %6.3f     | %.2f\n' "$c" "$cmin" "$cmed" "$cmax" \
      "$i" "$pmin" "$pmed" "$pmax" "$(echo "scale=3; $pmed / $cmed" | bc)"
  done
done

# With the bytes held constant, what one more base costs: the medians of the
# largest and the smallest BBS measured, over the bases between them.
read -r -a bbses <<<"$(printf '%s\n' $list | grep -E '^[0-9]+$' | sort -n | tr '\n' ' ')"
if [ "${#bbses[@]}" -ge 2 ]; then
  few="${bbses[0]}" many="${bbses[-1]}"
  per_base() { echo "scale=2; ($(stats "$1" | cut -d' ' -f2) - $(stats "$2" | cut -d' ' -f2)) * 1000 / ($many - $few)" | bc; }
  echo "an extra base ($few to $many bases, medians): copy $(per_base "$work/copy.$many" "$work/copy.$few") ms"
  for i in "${!builds[@]}"; do
    echo "  build $i: $(per_base "$work/pack.$many.$i" "$work/pack.$few.$i") ms"
  done
fi
