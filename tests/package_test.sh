#!/usr/bin/env bash
# Makes the .deb with cpack from a configured build directory and checks what it
# holds: exactly the files listed below, and a program that answers --version.
# Exits 77 (skipped) where dpkg-deb is not installed.
#
# usage: package_test.sh BUILD-DIR
set -euo pipefail
build=$1
if ! command -v dpkg-deb >/dev/null; then
  echo "skipped: dpkg-deb is not installed (it comes with dpkg, on Debian and its derivatives)"
  exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
deb=$(find "$out" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || { echo "cpack made no .deb"; cat "$out/cpack.log"; exit 1; }

expected='./usr/bin/vendol
./usr/share/doc/vendol/README.md
./usr/share/doc/vendol/changelog.gz
./usr/share/doc/vendol/copyright
./usr/share/doc/vendol/docs/reference.md
./usr/share/doc/vendol/examples/vendol.cron
./usr/share/doc/vendol/examples/vendol.service
./usr/share/doc/vendol/examples/vendol.timer
./usr/share/man/man1/vendol.1.gz'
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "the package holds other files than expected:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
mode=$(dpkg-deb --contents "$deb" | awk '$NF == "./usr/bin/vendol" {print $1}')
[ "$mode" = "-rwxr-xr-x" ] || { echo "usr/bin/vendol has mode $mode"; exit 1; }
[ "$(dpkg-deb --field "$deb" Package)" = vendol ] || { echo "the package is not named vendol"; exit 1; }
maintainer=$(dpkg-deb --field "$deb" Maintainer)
[[ $maintainer == *" <"*@*">" && $maintainer != *localhost* ]] || { echo "the Maintainer is not a name and address: $maintainer"; exit 1; }

dpkg-deb --extract "$deb" "$out/root"
# Hardened as Debian's packages are, without the build tools' notes.
if command -v readelf >/dev/null; then
  program="$out/root/usr/bin/vendol"
  dynamic=$(readelf -d "$program") segments=$(readelf -l "$program") symbols=$(readelf -W --dyn-syms "$program")
  sections=$(readelf -S "$program")
  [[ $dynamic == *BIND_NOW* ]] || { echo "the program is not bound at start-up (-z now)"; exit 1; }
  [[ $segments == *GNU_RELRO* ]] || { echo "the program has no read-only relocations (-z relro)"; exit 1; }
  # Checked functions come with the optimiser, and not with the sanitizers.
  if ! grep -Eq '^(CMAKE_BUILD_TYPE:STRING=Debug|VENDOL_SANITIZE:BOOL=ON|VENDOL_FUZZ:BOOL=ON)$' "$build/CMakeCache.txt"; then
    [[ $symbols =~ __[a-z]+_chk ]] || { echo "the program has no checked functions (_FORTIFY_SOURCE)"; exit 1; }
  fi
  [[ $sections != *.comment* ]] || { echo "the program keeps its .comment section"; exit 1; }
fi
version=$("$out/root/usr/bin/vendol" --version)
[ "$version" = "Vendol v1.1" ] || { echo "the packaged program answers --version with: $version"; exit 1; }
gzip -t "$out/root/usr/share/man/man1/vendol.1.gz"
doc="$out/root/usr/share/doc/vendol"
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  { echo "copyright is not in the machine-readable format"; exit 1; }
gzip -dc "$doc/changelog.gz" | head -1 | grep -q '^vendol (1.1) ' || { echo "the changelog is not vendol 1.1's"; exit 1; }
gzip -dc "$doc/changelog.gz" | grep -qF " -- $maintainer  " || { echo "the changelog is not signed by $maintainer"; exit 1; }

# The example units, checked by systemd where it is installed: the service runs
# the packaged program, so ExecStart is pointed at the extracted one for the check.
if command -v systemd-analyze >/dev/null; then
  examples="$out/root/usr/share/doc/vendol/examples"
  mkdir "$out/units"
  sed "s|/usr/bin/vendol |$out/root/usr/bin/vendol |" "$examples/vendol.service" >"$out/units/vendol.service"
  cp "$examples/vendol.timer" "$out/units/"
  (cd "$out/units" && systemd-analyze verify --man=no ./vendol.service ./vendol.timer)
  grep -qx 'Type=oneshot' "$examples/vendol.service" || { echo "vendol.service is not a oneshot"; exit 1; }
  grep -qx 'Persistent=true' "$examples/vendol.timer" || { echo "vendol.timer is not persistent"; exit 1; }
else
  echo "systemd-analyze is not installed: the example units were not verified"
fi
echo "package ok: $(basename "$deb")"
