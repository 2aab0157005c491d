#!/usr/bin/env bash
# Kills packs of a large base with SIGKILL at random moments, over the whole pack
# including the replace, and checks that after the next run (which finishes an
# interrupted replace) the base is exactly its old form or exactly its packed form.
# With BASES above 1 the BBS has that many smaller bases, packed with "=", and
# every one of them must be old or packed: the kills then also fall between the
# replace of one base and the sync that makes its removals durable.
#
# usage: kill_test.sh VENDOL BIGBASE-GENERATOR [KILLS [BASES]]
set -euo pipefail
vendol=$(realpath "$1")
generator=$(realpath "$2")
kills=${3:-200}
bases=${4:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

old=0 packed=0 mixed=0 recovered=0 failures=0
for ((i = 1; i <= kills; i++)); do
  # A sign of life every 20 kills: the whole test takes minutes.
  if ((i > 1 && (i - 1) % 20 == 0)); then
    echo "$((i - 1)) of $kills kills: $old old form, $packed packed form, $failures broken"
  fi
  rm -rf "$work/run"
  cp -r "$work/orig" "$work/run"
  delay_us=$(( (RANDOM * 32768 + RANDOM) % window_us ))
  (cd "$work/run" && exec "$vendol" "$which" >/dev/null 2>&1) &
  pid=$!
  sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The next run finishes an interrupted replace before anything else.
  output=$(cd "$work/run" && "$vendol" "$idle" 2>&1) || { echo "kill $i: the run after the kill failed: $output"; failures=$((failures + 1)); continue; }
  [[ $output == *"Finished the interrupted replace"* ]] && recovered=$((recovered + 1))
  if same_as orig; then
    old=$((old + 1))
  elif same_as packed; then
    packed=$((packed + 1))
  elif ((bases > 1)) && each_whole; then
    mixed=$((mixed + 1))
  else
    echo "kill $i after ${delay_us} us: the base is neither its old nor its packed form"
    failures=$((failures + 1))
  fi
done
echo "$kills kills over a ${duration_us} us pack: $failures broken"
echo "  $old in the old form, $packed in the packed form ($recovered finished by the next run)"
((bases > 1)) && echo "  $mixed with some bases packed and the others old"
[ "$failures" -eq 0 ]
