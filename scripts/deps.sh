#!/usr/bin/env bash
# Makes sure the Debian packages Vendol builds and tests with are installed.
# As root it names what is missing, then installs it with apt-get; otherwise it
# names what to install and ends with exit code 1. Nothing is installed when
# nothing is missing.
#
# usage: deps.sh [PACKAGE...]   (default: the packages of the build and the tests)
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux bc time dosbox nasm)
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "deps.sh: installing these Debian packages with apt-get: ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them as root with: apt-get install ${missing[*]}" >&2
  exit 1
fi
