#!/usr/bin/env bash
# Whole-pack benchmark: a base of 65,535 messages with about 500 MB of text, 30 %
# deleted, packed headless by Vendol, against copying its message file with cp and
# syncing the copy, measured side by side in one run on fresh copies.
#
# usage: pack_bench.sh [BUILD-DIR]   (default: build, the release preset)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
work="$(mktemp -d "${TMPDIR:-/tmp}/vendol-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$build/tools/vendol_bigbase" "$work/bbs" 65535 7600 30
sync

seconds() { date +%s.%N; }

# The copy: read the message file, write it anew, sync it.
start=$(seconds)
cp "$work/bbs/MSGS/BIG.BRD" "$work/copy.brd"
sync "$work/copy.brd"
copy=$(echo "$(seconds) - $start" | bc)
rm -f "$work/copy.brd"
sync

# The pack, headless (output to a file), with its peak resident memory.
start=$(seconds)
(cd "$work/bbs" && /usr/bin/time -f "%M" -o "$work/rss.txt" "$build/src/vendol" 0 >"$work/pack.txt" 2>&1) || {
  echo "the pack failed:"; cat "$work/pack.txt"; exit 1; }
pack=$(echo "$(seconds) - $start" | bc)
rss_mb=$(( $(tail -1 "$work/rss.txt") / 1024 ))

echo "copy + sync of the message file: ${copy} s"
echo "pack:                            ${pack} s"
echo "ratio pack / copy:               $(echo "scale=2; $pack / $copy" | bc)"
echo "peak resident memory of the pack: ${rss_mb} MB"
