#!/usr/bin/env bash
# How long a node's open() of a message file waits while Vendol packs that base.
# Vendol holds each base it packs with a write lease, which makes another
# process's open wait until Vendol gives the lease up; it gives it up at once. Each
# round starts a pack of a fresh copy of a base of 20,000 messages and, at a random
# moment of it, has the node program (tools/node) open the .BRD; the time spent
# inside open() is the opener's delay. Prints p50, p95 and the maximum over all
# opens, and over the opens that waited for a lease (over a millisecond; the pack
# of that base is dropped and, as the node has closed the file by then, done again
# at once, so Vendol's exit code does not tell). Goal: p95 at most 50 ms.
#
# usage: open_delay.sh [BUILD-DIR [ROUNDS]]   (default: build; 100)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
rounds="${2:-100}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vendol-open-delay-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export VENDOL_RETRY_WAIT=0  # the retry of a base in use comes at once

"$build/tools/vendol_bigbase" "$work/pristine" 20000 1024 30 >/dev/null
fresh() { rm -rf "$work/bbs"; cp -a "$work/pristine" "$work/bbs"; }
micros() { echo $(( $(date +%s%N) / 1000 )); }

fresh
start=$(micros)
(cd "$work/bbs" && "$build/src/vendol" 0 >/dev/null 2>&1)
span=$(( $(micros) - start ))

: >"$work/all"
for round in $(seq 1 "$rounds"); do
  fresh
  (cd "$work/bbs" && exec "$build/src/vendol" 0 >/dev/null 2>&1) &
  run=$!
  line=$("$build/tools/vendol_node" open "$work/bbs/MSGS" BIG $(( (RANDOM * 32768 + RANDOM) % span )))
  wait $run || true
  echo "${line#*open_brd_us=}" >>"$work/all"
done
awk '$1 > 1000' "$work/all" >"$work/waited"

report() {  # name file
  sort -n "$2" | awk -v name="$1" '{v[NR]=$1}
    END {if (NR == 0) {printf "%-22s no opens\n", name; exit}
         p50 = v[int((NR + 1) * 0.50)]; p95 = v[int(NR * 0.95 + 0.999)]; if (p95 == "") p95 = v[NR]
         printf "%-22s %4d opens: p50 %.3f ms, p95 %.3f ms, max %.3f ms\n", name, NR, p50 / 1000, p95 / 1000, v[NR] / 1000}'
}
echo "pack of 20,000 messages: $(( span / 1000 )) ms undisturbed; $rounds rounds"
report "all opens" "$work/all"
report "opens that waited" "$work/waited"
