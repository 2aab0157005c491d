#!/usr/bin/env bash
# The pack on exFAT through FUSE (an image on a loop device, as a BBS on a USB stick
# is reached), where names cannot be swapped and each new file is renamed over its
# base file, against copying the BBS with `cp -a` and syncing the copy there. Each
# round times both on fresh copies, the two in turn, which one goes first changing
# from round to round; the medians of the rounds are the result. Needs root,
# exfat-fuse and exfatprogs.
#
# usage: exfat_bench.sh [BUILD-DIR [ROUNDS [MESSAGES]]]   (default: build; 5; 20000)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
rounds="${2:-5}"
messages="${3:-20000}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vendol-exfat-bench-XXXXXX")"
mnt="$work/mnt"
loop=""
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  [ -n "$loop" ] && losetup -d "$loop"
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/vendol_bigbase" "$work/pristine" "$messages" 1500 30 >/dev/null
truncate -s "$(( $(du -sm "$work/pristine" | cut -f1) * 5 + 64 ))M" "$work/image"
mkfs.exfat "$work/image" >/dev/null
loop=$(losetup -f --show "$work/image")
mkdir "$mnt"
mount.exfat-fuse -o uid=65534,gid=65534,umask=022 "$loop" "$mnt"

seconds() { date +%s.%N; }
since() { echo "$(seconds) - $1" | bc; }
settle() { sync; sleep 2; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

copy() {
  local start
  start=$(seconds)
  cp -a "$mnt/original" "$mnt/copy"
  sync
  since "$start"
}
pack() {
  local start
  start=$(seconds)
  (cd "$mnt/bbs" && "$build/src/vendol" 0 >"$work/pack.txt" 2>&1) || { echo "the pack failed:" >&2; cat "$work/pack.txt" >&2; exit 1; }
  since "$start"
}

: >"$work/ratios"
for round in $(seq 1 "$rounds"); do
  rm -rf "$mnt/bbs" "$mnt/original" "$mnt/copy"
  cp -r "$work/pristine" "$mnt/bbs"
  cp -r "$work/pristine" "$mnt/original"  # what the copy reads: the BBS as the pack finds it
  settle
  if ((round % 2)); then
    c=$(copy); settle; p=$(pack)
  else
    p=$(pack); settle; c=$(copy)
  fi
  ratio=$(echo "scale=2; $p / $c" | bc)
  echo "$ratio" >>"$work/ratios"
  printf 'round %d: cp -a + sync %.2f s, pack %.2f s; pack/copy %s\n' "$round" "$c" "$p" "$ratio"
done
echo "median ratio pack / copy: $(median <"$work/ratios")"
