#!/usr/bin/env bash
# Kills packs of a large base with SIGKILL at random moments, over the whole pack
# including the replace, and checks that after the next run (which finishes an
# interrupted replace) the base is exactly its old form or exactly its packed form.
#
# usage: kill_test.sh VENDOL BIGBASE-GENERATOR [KILLS]
set -euo pipefail
vendol=$(realpath "$1")
generator=$(realpath "$2")
kills=${3:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$generator" "$work/orig" 8000 1500 30 >/dev/null
cp -r "$work/orig" "$work/packed"
(cd "$work/packed" && "$vendol" 0 >/dev/null 2>&1) || { echo "reference pack failed"; exit 1; }
cmp -s "$work/orig/MSGS/BIG.BRD" "$work/packed/MSGS/BIG.BRD" && { echo "reference pack changed nothing"; exit 1; }

# How long one pack takes, so the kill moments cover all of it.
cp -r "$work/orig" "$work/timing"
start=$(date +%s%N)
(cd "$work/timing" && "$vendol" 0 >/dev/null 2>&1)
duration_us=$(( ($(date +%s%N) - start) / 1000 ))
window_us=$(( duration_us * 12 / 10 + 1 ))

same_as() {  # same_as FORM: both base files equal that form's
  cmp -s "$work/run/MSGS/BIG.MIX" "$work/$1/MSGS/BIG.MIX" && cmp -s "$work/run/MSGS/BIG.BRD" "$work/$1/MSGS/BIG.BRD"
}

old=0 packed=0 recovered=0 failures=0
for ((i = 1; i <= kills; i++)); do
  # A sign of life every 20 kills: the whole test takes minutes.
  if ((i > 1 && (i - 1) % 20 == 0)); then
    echo "$((i - 1)) of $kills kills: $old old form, $packed packed form, $failures broken"
  fi
  rm -rf "$work/run"
  cp -r "$work/orig" "$work/run"
  delay_us=$(( (RANDOM * 32768 + RANDOM) % window_us ))
  (cd "$work/run" && exec "$vendol" 0 >/dev/null 2>&1) &
  pid=$!
  sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The next run finishes an interrupted replace before anything else.
  output=$(cd "$work/run" && "$vendol" 9 2>&1) || { echo "kill $i: the run after the kill failed: $output"; failures=$((failures + 1)); continue; }
  [[ $output == *"Finished the interrupted replace"* ]] && recovered=$((recovered + 1))
  if same_as orig; then
    old=$((old + 1))
  elif same_as packed; then
    packed=$((packed + 1))
  else
    echo "kill $i after ${delay_us} us: the base is neither its old nor its packed form"
    failures=$((failures + 1))
  fi
done
echo "$kills kills over a ${duration_us} us pack: $failures broken"
echo "  $old in the old form, $packed in the packed form ($recovered finished by the next run)"
[ "$failures" -eq 0 ]
