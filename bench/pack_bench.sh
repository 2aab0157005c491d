#!/usr/bin/env bash
# Whole-pack benchmark: a base of 65,535 messages with about 500 MB of text, 30 %
# deleted, packed headless by Vendol, against copying its message file with cp and
# syncing the copy. Each round measures both side by side on fresh copies; the
# medians of the rounds are the result, since a shared disk's speed drifts.
#
# Each round also times a floor for any pack that replaces the message file safely:
# the packed message file copied by cp, synced and renamed over a copy of the old
# one. Renaming over the old file frees it, which the plain copy never pays for; on
# a file system that discards freed blocks at once that takes a good part of a
# second for a file this size.
#
# usage: pack_bench.sh [BUILD-DIR [ROUNDS]]   (default: build, the release preset; 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
rounds="${2:-3}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vendol-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$build/tools/vendol_bigbase" "$work/pristine" 65535 7600 30
sync

seconds() { date +%s.%N; }
since() { echo "$(seconds) - $1" | bc; }
# Lets the disk finish what the step before handed it, so no timing pays for another.
settle() { sync; sleep 3; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

: >"$work/ratios"
: >"$work/floors"
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/bbs" "$work/old.brd"
  cp -a "$work/pristine" "$work/bbs"
  cp "$work/pristine/MSGS/BIG.BRD" "$work/old.brd"
  settle

  # The copy: read the message file, write it anew, sync it.
  start=$(seconds)
  cp "$work/bbs/MSGS/BIG.BRD" "$work/copy.brd"
  sync "$work/copy.brd"
  copy=$(since "$start")
  rm -f "$work/copy.brd"
  settle

  # The pack, headless (output to a file), with its peak resident memory.
  start=$(seconds)
  (cd "$work/bbs" && /usr/bin/time -f "%M" -o "$work/rss.txt" "$build/src/vendol" 0 >"$work/pack.txt" 2>&1) || {
    echo "the pack failed:"; cat "$work/pack.txt"; exit 1; }
  pack=$(since "$start")
  rss_mb=$(( $(tail -1 "$work/rss.txt") / 1024 ))
  settle

  # The floor: write the packed result anew, sync it, rename it over the old file.
  start=$(seconds)
  cp "$work/bbs/MSGS/BIG.BRD" "$work/new.brd"
  sync "$work/new.brd"
  mv "$work/new.brd" "$work/old.brd"
  sync "$work"
  floor=$(since "$start")

  ratio=$(echo "scale=2; $pack / $copy" | bc)
  floor_ratio=$(echo "scale=2; $floor / $copy" | bc)
  echo "$ratio" >>"$work/ratios"
  echo "$floor_ratio" >>"$work/floors"
  printf 'round %d: copy+sync %.2f s, pack %.2f s, floor %.2f s; pack/copy %s, floor/copy %s; peak RSS %d MB\n' \
    "$round" "$copy" "$pack" "$floor" "$ratio" "$floor_ratio" "$rss_mb"
done

echo "median ratio pack / copy:  $(median <"$work/ratios")"
echo "median ratio floor / copy: $(median <"$work/floors")"
