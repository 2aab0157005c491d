#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, writes their seed corpora and runs each
# target for a bounded time. Prints each target's executions and anything it found,
# and exits non-zero when a target found a crash, a sanitizer report or a hang.
#
#   scripts/fuzz.sh [seconds-per-target]     (default 60)
#
# Build directory: build-fuzz-clang (VENDOL_FUZZ_BUILD overrides it). The corpus
# grows in <build>/fuzz-corpus/<target> from run to run, starting from the seeds and
# from the inputs kept in the repository (fuzz/corpus/<target>, read only); what a
# run finds is kept in <build>/fuzz-findings/<target>/ with the target's log beside it.
# As root, missing Debian packages are named, then installed with apt-get; otherwise they
# are named.
set -euo pipefail

seconds="${1:-60}"
case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [seconds-per-target]" >&2; exit 2 ;; esac
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VENDOL_FUZZ_BUILD:-$root/build-fuzz-clang}"
targets=(number_parsers colour_file bbs_records whole_pack)

bash "$root/scripts/deps.sh" cmake ninja-build pkg-config libncurses-dev clang libclang-rt-14-dev

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVENDOL_FUZZ=ON -DVENDOL_TESTS=OFF -DVENDOL_BENCH=OFF >/dev/null
ninja -C "$build" -j2 fuzz_seed_corpus "${targets[@]/#/fuzz_}"

seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
findings="$build/fuzz-findings"
rm -rf "$seeds" "$findings"
"$build/fuzz/fuzz_seed_corpus" "$seeds"

# The targets that still use real files write them in a scratch directory; on tmpfs
# the program's syncs cost nothing. The whole-pack target runs in memory.
scratch_parent="$build"
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
scratch="$(mktemp -d "$scratch_parent/vendol-fuzz-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

found=0
for t in "${targets[@]}"; do
  mkdir -p "$corpus/$t" "$findings/$t"
  log="$findings/$t.log"
  kept=()
  [ -d "$root/fuzz/corpus/$t" ] && kept=("$root/fuzz/corpus/$t")
  set +e
  TMPDIR="$scratch" ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=8192 -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$findings/$t/" "$corpus/$t" "$seeds/$t" "${kept[@]}" >"$log" 2>&1
  rc=$?
  set -e
  executions="$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)"
  [ -n "$executions" ] || executions="$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)"
  coverage="$(grep -oE 'cov: [0-9]+' "$log" | tail -1 || true)"
  artifacts=("$findings/$t"/*)
  [ -e "${artifacts[0]}" ] || artifacts=()
  if [ "$rc" -eq 0 ] && [ ${#artifacts[@]} -eq 0 ]; then
    echo "$t: ${executions:-0} executions in ${seconds} s, ${coverage:-cov: ?}, nothing found"
    continue
  fi
  found=1
  echo "$t: ${executions:-0} executions, FOUND something (libFuzzer exit code $rc); log: $log"
  for a in "${artifacts[@]}"; do
    echo "  input $a ($(wc -c <"$a") bytes), hex of its first 512 bytes:"
    head -c 512 "$a" | od -An -tx1 | sed 's/^/   /'
  done
  echo "  report:"
  grep -E '^(whole pack|colour file|number parsers|BBS records):|runtime error|ERROR: |ALARM|^ +#[0-9]+ .* in |SUMMARY' \
    "$log" | grep -vE 'in fuzzer::|in __sanitizer|in __libc|in _start|in main ' | head -60 | sed 's/^/   /' || true
done

exit "$found"
