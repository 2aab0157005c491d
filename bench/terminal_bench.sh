#!/usr/bin/env bash
# What a real terminal costs a pack: the same generated base of 65,535 messages
# (about 130 MB of message file, 30 % deleted) packed once inside tmux at 80x25
# with TERM=xterm-256color and once headless (output to a file), each on a fresh
# copy. Each pair prints the CPU time (user + sys, from /usr/bin/time) of both runs
# and their ratio, and the wall time of the terminal run less its closing 2-second
# pause against the headless one; the medians over the pairs are the result. The
# two runs of a pair take turns at going first, since a shared disk drifts.
#
# Then how long Esc takes to act: the key is sent with tmux send-keys while a base
# is being written, and the screen is read back with capture-pane until the "User
# abort!" row shows (so the figure includes the few milliseconds a capture takes);
# the median over the tries is printed. The base for this has
# longer messages (about 500 MB), so that the key lands well inside the writing.
#
# Last, the system calls of one run of each kind, counted by strace -c -f.
#
# usage: terminal_bench.sh [BUILD-DIR [PAIRS [ESC-TRIES]]]   (default: build; 5; 7)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
pairs="${2:-5}"
tries="${3:-7}"
vendol="$build/src/vendol"
for tool in tmux strace bc /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "terminal_bench.sh needs $tool"; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/vendol-tbench-XXXXXX")"
socket="$work/tmux.sock"
tmux_() { tmux -S "$socket" -f /dev/null "$@"; }
# Only this script's own tmux server is stopped.
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/vendol_bigbase" "$work/pristine" 65535 1650 30 >/dev/null
"$build/tools/vendol_bigbase" "$work/large" 65535 7600 30 >/dev/null
sync

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
fresh_copy() { rm -rf "$work/bbs"; cp -a "$work/${1:-pristine}" "$work/bbs"; sync; sleep 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Runs COMMAND (for /bin/sh) in a new detached 80x25 session on this script's
# server, like an operator's terminal; the session ends with the command.
start_session() {
  tmux_ set-option -g status off \; set-option -g default-terminal xterm-256color \; \
    new-session -d -s bench -x 80 -y 25 -- /bin/sh -c "$1"
}
wait_for_file() {  # wait_for_file PATH: until it exists (at most 10 minutes)
  for _ in $(seq 1 60000); do [ -e "$1" ] && return 0; sleep 0.01; done
  echo "gave up waiting for $1"; exit 1
}
row25() { tmux_ capture-pane -p -t bench 2>/dev/null | sed -n 25p; }

# One timed pack in $work/bbs: LABEL.time gets /usr/bin/time's "user sys elapsed"
# (to 10 ms), LABEL.ms the user and sys times of the same wait4 figures to the
# millisecond (bash's time around /usr/bin/time, which adds about a millisecond of
# its own), LABEL.code the exit code. Standard output stays where the caller put it.
cat >"$work/run.sh" <<'RUN'
label=$1 work=$2; shift 2
cd "$work/bbs" || exit 1
TIMEFORMAT='%3U %3S'
{ time /usr/bin/time -f '%U %S %e' -o "$work/$label.time" "$@" 2>&3; } 3>&2 2>"$work/$label.ms"
echo $? >"$work/$label.code.part"
mv "$work/$label.code.part" "$work/$label.code"
RUN
pack() {  # pack LABEL: a fresh copy packed, headless or on the terminal
  fresh_copy
  rm -f "$work/$1.code"
  if [ "$1" = terminal ]; then
    start_session "bash '$work/run.sh' terminal '$work' '$vendol' 0"
    wait_for_file "$work/terminal.code"
  else
    bash "$work/run.sh" headless "$work" "$vendol" 0 >"$work/headless.out" 2>&1
  fi
  [ "$(cat "$work/$1.code")" = 0 ] || { echo "the $1 pack failed"; exit 1; }
}
# figures LABEL [PAUSE]: CPU from /usr/bin/time, CPU to the ms, wall less PAUSE seconds
figures() {
  paste "$work/$1.time" "$work/$1.ms" | awk -v pause="${2:-0}" '{printf "%.3f %.3f %.3f", $1 + $2, $4 + $5, $3 - pause}'
}
ratio() { echo "scale=3; $1 / $2" | bc; }
column_median() { awk -v c="$1" '{print $c}' "$work/pairs" | median; }

pack headless  # a warm-up, not counted: the program and its libraries read in
: >"$work/pairs"
for pair in $(seq 1 "$pairs"); do
  if (( pair % 2 == 1 )); then pack terminal; pack headless; else pack headless; pack terminal; fi
  read -r tcpu tms twall <<<"$(figures terminal 2)"
  read -r hcpu hms hwall <<<"$(figures headless)"
  cpu_ratio=$(ratio "$tcpu" "$hcpu") ms_ratio=$(ratio "$tms" "$hms") wall_ratio=$(ratio "$twall" "$hwall")
  echo "$tcpu $hcpu $cpu_ratio $tms $hms $ms_ratio $twall $hwall $wall_ratio" >>"$work/pairs"
  printf 'pair %d: CPU terminal %s s, headless %s s, ratio %s (to the ms: %s s, %s s, ratio %s); ' \
    "$pair" "$tcpu" "$hcpu" "$cpu_ratio" "$tms" "$hms" "$ms_ratio"
  printf 'wall terminal less 2 s %s s, headless %s s, ratio %s\n' "$twall" "$hwall" "$wall_ratio"
done
echo "median CPU (user + sys, /usr/bin/time): terminal $(column_median 1) s, headless $(column_median 2) s;" \
  "median ratio $(column_median 3)"
echo "median CPU to the ms: terminal $(column_median 4) s, headless $(column_median 5) s; median ratio $(column_median 6)"
echo "median wall: terminal less its 2 s pause $(column_median 7) s, headless $(column_median 8) s;" \
  "median ratio $(column_median 9)"

# Esc: sent once the new message file is being written, after a pause of up to
# 0.1 s that differs from try to try, so the key lands at various points of it.
: >"$work/latencies"
for try in $(seq 1 "$tries"); do
  fresh_copy large
  rm -f "$work/esc.code"
  start_session "cd '$work/bbs' && '$vendol' 0; echo \$? >'$work/esc.code.part'; mv '$work/esc.code.part' '$work/esc.code'"
  until tmux_ capture-pane -p -t bench 2>/dev/null | grep -q "Writing new message base"; do
    [ -e "$work/esc.code" ] && break
    sleep 0.005
  done
  sleep "$(printf '0.%03d' $(( (try * 37) % 5 * 25 )))"
  sent=$(now_ms)
  tmux_ send-keys -t bench Escape
  until [[ "$(row25)" == "User abort!"* ]]; do
    [ -e "$work/esc.code" ] && break
  done
  seen=$(now_ms)
  wait_for_file "$work/esc.code"
  code=$(cat "$work/esc.code")
  if [ "$code" != 6 ]; then
    echo "try $try: the pack ended with $code before Esc was seen; not counted"
    continue
  fi
  # A key that came after the writing waits for the replace, where Esc is not read.
  if ! cmp -s "$work/bbs/MSGS/BIG.MIX" "$work/large/MSGS/BIG.MIX"; then
    echo "try $try: Esc came after the writing ($(( seen - sent )) ms); not counted"
    continue
  fi
  echo $(( seen - sent )) >>"$work/latencies"
  echo "try $try: Esc acted after $(( seen - sent )) ms"
done
[ -s "$work/latencies" ] && echo "median Esc latency (send-keys to \"User abort!\" shown): $(median <"$work/latencies") ms"

# System calls of one run of each kind.
fresh_copy
(cd "$work/bbs" && strace -c -f -o "$work/headless.strace" "$vendol" 0 >/dev/null 2>&1)
fresh_copy
rm -f "$work/strace.code"
start_session "cd '$work/bbs' && strace -c -f -o '$work/terminal.strace' '$vendol' 0; touch '$work/strace.code'"
wait_for_file "$work/strace.code"
for kind in terminal headless; do
  echo "system calls, $kind run (strace -c -f):"
  awk 'NR > 2 && !/^-/ && !/ total$/ {print}' "$work/$kind.strace" | sort -k4 -n -r | head -8 | sed 's/^/  /'
  echo "  total: $(awk '/ total$/ {print $4}' "$work/$kind.strace")"
done
