#!/usr/bin/env bash
# Kills packs of a large base with SIGKILL at random moments, over the whole pack
# including the replace, and checks that after the next run (which finishes an
# interrupted replace) the base is exactly its old form or exactly its packed form.
# With BASES above 1 the BBS has that many smaller bases, packed with "=", and
# every one of them must be old or packed: the kills then also fall between the
# replace of one base and the sync that makes its removals durable.
#
# Set VENDOL_KILL_DIR to make the BBS copies there (a file system under test, such
# as an exFAT mount), VENDOL_KILL_REMOUNT to a command run after each kill, before
# the next run (a remount: FUSE file systems number their files afresh), and
# VENDOL_KILL_CALLS=1 to kill, instead of at random moments, before each rename,
# swap of names, removal and sync that a pack makes (strace counts them and
# injects the kill), one kill per call. After each check of the form, the next
# pack of the same bases must pack (else the BBS is counted stuck) and leave no
# temporary file.
#
# usage: kill_test.sh VENDOL BIGBASE-GENERATOR [KILLS [BASES]]
set -euo pipefail
vendol=$(realpath "$1")
generator=$(realpath "$2")
kills=${3:-200}
bases=${4:-1}
work=$(mktemp -d "${VENDOL_KILL_DIR:-${TMPDIR:-/tmp}}/vendol-kill-XXXXXX")
trap 'rm -rf "$work"' EXIT
calls=(renameat renameat2 unlinkat unlink fsync fdatasync)

"$generator" "$work/orig" $((8000 / bases)) 1500 30 0 "$bases" >/dev/null
which=0 idle=9  # what is packed, and a base number that packs nothing
((bases > 1)) && which="=" && idle=255
cp -r "$work/orig" "$work/packed"
(cd "$work/packed" && "$vendol" "$which" >/dev/null 2>&1) || { echo "reference pack failed"; exit 1; }
cmp -s "$work/orig/MSGS/"*0.BRD "$work/packed/MSGS/"*0.BRD 2>/dev/null && { echo "reference pack changed nothing"; exit 1; }

# How long one pack takes, so the kill moments cover all of it.
cp -r "$work/orig" "$work/timing"
start=$(date +%s%N)
(cd "$work/timing" && "$vendol" "$which" >/dev/null 2>&1)
duration_us=$(( ($(date +%s%N) - start) / 1000 ))
window_us=$(( duration_us * 12 / 10 + 1 ))

same_as() {  # same_as FORM [BASE]: the base's files (every base's) equal that form's
  local mix
  for mix in "$work/orig/MSGS/"${2:-*}.MIX; do
    local name=${mix##*/}
    name=${name%.MIX}
    cmp -s "$work/run/MSGS/$name.MIX" "$work/$1/MSGS/$name.MIX" &&
      cmp -s "$work/run/MSGS/$name.BRD" "$work/$1/MSGS/$name.BRD" || return 1
  done
}
# Every base in its old or its packed form.
each_whole() {
  local mix
  for mix in "$work/orig/MSGS/"*.MIX; do
    local name=${mix##*/}
    name=${name%.MIX}
    same_as orig "$name" || same_as packed "$name" || return 1
  done
}

# With VENDOL_KILL_CALLS: each call of the pack that the kills fall before, as
# strace's "name:when" (the when-th call of that name, from 1).
points=()
if [[ -n ${VENDOL_KILL_CALLS:-} ]]; then
  cp -r "$work/orig" "$work/counted"
  (cd "$work/counted" && strace -f -c -o "$work/counts" -e trace="$(IFS=,; echo "${calls[*]}")" "$vendol" "$which" \
    >/dev/null 2>&1)
  for call in "${calls[@]}"; do
    n=$(awk -v c="$call" '$NF == c {print $4}' "$work/counts")
    for ((k = 1; k <= ${n:-0}; k++)); do points+=("$call:$k"); done
  done
  rm -rf "$work/counted"
  kills=${#points[@]}
  echo "a kill before each of: ${points[*]}"
fi

old=0 packed=0 mixed=0 recovered=0 failures=0 stuck=0 left=0
for ((i = 1; i <= kills; i++)); do
  # A sign of life every 20 kills: the whole test takes minutes.
  if ((i > 1 && (i - 1) % 20 == 0)); then
    echo "$((i - 1)) of $kills kills: $old old form, $packed packed form, $failures broken"
  fi
  rm -rf "$work/run"
  cp -r "$work/orig" "$work/run"
  if ((${#points[@]} > 0)); then
    point=${points[i - 1]}
    moment="before call $point"
    (cd "$work/run" && strace -f -o /dev/null -e inject="${point%%:*}:signal=KILL:when=${point##*:}" "$vendol" "$which" \
      >/dev/null 2>&1) 2>/dev/null || true
  else
    delay_us=$(( (RANDOM * 32768 + RANDOM) % window_us ))
    moment="after ${delay_us} us"
    (cd "$work/run" && exec "$vendol" "$which" >/dev/null 2>&1) &
    pid=$!
    sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  if [[ -n ${VENDOL_KILL_REMOUNT:-} ]]; then
    bash -c "$VENDOL_KILL_REMOUNT" || { echo "kill $i: the remount failed"; exit 1; }
  fi
  # The next run finishes an interrupted replace before anything else.
  output=$(cd "$work/run" && "$vendol" "$idle" 2>&1) || {
    echo "kill $i: the run after the kill failed: $output"; stuck=$((stuck + 1)); failures=$((failures + 1)); continue; }
  [[ $output == *"Finished the interrupted replace"* ]] && recovered=$((recovered + 1))
  if same_as orig; then
    old=$((old + 1))
  elif same_as packed; then
    packed=$((packed + 1))
  elif ((bases > 1)) && each_whole; then
    mixed=$((mixed + 1))
  else
    echo "kill $i $moment: the base is neither its old nor its packed form"
    failures=$((failures + 1))
  fi
  # The next pack of the same bases, as the next night's: it must pack, and leave
  # no temporary file (a run that packs nothing leaves those of a pack killed
  # before its replace record, for the next pack to write over).
  output=$(cd "$work/run" && "$vendol" "$which" 2>&1) || {
    echo "kill $i: the next pack failed: $output"; stuck=$((stuck + 1)); }
  temps=$(find "$work/run" -iname 'TEMP$$$$.*' -printf '%f ')
  if [[ -n $temps ]]; then
    echo "kill $i $moment: left after the next pack: $temps"
    left=$((left + $(wc -w <<<"$temps")))
  fi
done
echo "$kills kills over a ${duration_us} us pack: $failures broken, $stuck stuck, $left temporary files left after the next pack"
echo "  $old in the old form, $packed in the packed form ($recovered finished by the next run)"
((bases > 1)) && echo "  $mixed with some bases packed and the others old"
[ "$failures" -eq 0 ] && [ "$stuck" -eq 0 ] && [ "$left" -eq 0 ]
