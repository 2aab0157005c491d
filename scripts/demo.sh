#!/usr/bin/env bash
# Builds the program alone (no tests, no benchmarks), generates a demo BBS in a
# scratch directory, packs every base there with the bad-message check and a log,
# and shows what the pack did: each base's size before and after, and the log.
#
# With --dos, DIR stands for a DOS emulator's drive C: the BBS is DIR/BBS and its
# STATUS.DAT names C:\BBS\DATA\ and C:\BBS\MSGS\, as a BBS that runs under the
# emulator has it. That demo is not packed: it shows the dry run with the drive
# mapped (VENDOL_DRIVE_C=DIR), and the README's steps for a BBS on a DOS drive can be
# followed on it as written.
#
# usage: demo.sh [DIR]         (default ./demo-bbs in the source tree)
#        demo.sh --dos [DIR]   (default ./demo-dos)
#
# DIR may be new, empty, or a demo this script made before (it holds the marker file
# below); any other directory is refused, never emptied. Missing Debian packages
# are named first, then installed as root (scripts/deps.sh): only those the program
# itself builds with.
set -euo pipefail
marker=.vendol-demo-bbs
root="$(cd "$(dirname "$0")/.." && pwd)"
dos=0
if [ "${1:-}" = --dos ]; then
  dos=1
  shift
fi
default=demo-bbs
[ "$dos" -eq 1 ] && default=demo-dos
demo="$(realpath -m -- "${1:-$root/$default}")"
build="$root/build-demo"

if [ -e "$demo" ] && [ ! -d "$demo" ]; then
  echo "demo.sh: $demo is not a directory; refusing to touch it" >&2
  exit 1
fi
if [ -d "$demo" ] && [ -n "$(ls -A -- "$demo")" ] && [ ! -f "$demo/$marker" ]; then
  echo "demo.sh: $demo is not empty and was not made by demo.sh (no $marker in it); refusing to touch it" >&2
  exit 1
fi

cd "$root"
bash scripts/deps.sh cmake ninja-build g++ pkg-config libncurses-dev
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVENDOL_TESTS=OFF -DVENDOL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vendol vendol_demo

# Only a demo of our own is remade: its files go, the directory stays.
if [ -f "$demo/$marker" ]; then
  find "$demo" -mindepth 1 -delete
fi
mkdir -p "$demo"
echo "A demo BBS made by Vendol's scripts/demo.sh, which may delete and remake this directory." >"$demo/$marker"
if [ "$dos" -eq 1 ]; then
  "$build/tools/vendol_demo" --dos "$demo"
  echo
  echo "The dry run, with drive C: mapped to $demo:"
  echo "  cd $demo/BBS && VENDOL_DRIVE_C=$demo vendol = /F --dry-run"
  (cd "$demo/BBS" && VENDOL_DRIVE_C="$demo" "$build/src/vendol" = /F --dry-run) || true
  echo
  echo "Each line must say \"in $demo/BBS/MSGS\". The program is $build/src/vendol"
  echo "(or vendol, once installed). Next, as in the README (A first run on your BBS):"
  echo "  cp -a $demo $demo-try"
  echo "  cd $demo-try/BBS && VENDOL_DRIVE_C=$demo-try vendol = /F --dry-run"
  echo "  cd $demo-try/BBS && VENDOL_DRIVE_C=$demo-try vendol = /F /L:vendol.log"
  exit 0
fi
"$build/tools/vendol_demo" "$demo"
cd "$demo"

# Bytes of each base's index (.MIX) and text (.BRD), one line per base.
sizes() {
  local mix
  for mix in MSGS/*.MIX; do
    printf '%s %s %s\n' "$(basename "$mix" .MIX)" "$(stat -c %s "$mix")" "$(stat -c %s "${mix%.MIX}.BRD")"
  done
}
before=$(sizes)

set +e
"$build/src/vendol" = /F "/L:vendol.log"
code=$?
set -e

echo
echo "What the pack did (bytes of each base's index and text, before -> after):"
while read -r name mix brd; do
  read -r _ mix_after brd_after < <(sizes | grep "^$name ")
  printf '  %-10s .MIX %7s -> %-7s  .BRD %8s -> %s\n' "$name" "$mix" "$mix_after" "$brd" "$brd_after"
done <<<"$before"
echo
echo "The activity log it wrote ($demo/vendol.log):"
sed -e 's/\r$//' -e 's/^/  /' vendol.log
echo
echo "vendol ended with exit code $code; the demo BBS is in $demo"
