#!/usr/bin/env bash
# Installs the Debian packages Dogwatch builds and tests with, when any is missing (clang and
# its runtime libraries are for the fuzz targets; GCC brings the sanitizers' own).
# Idempotent and quiet when everything is already there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libepoxy-dev libgl1-mesa-dri
  libbullet-dev libyaml-cpp-dev libsqlite3-dev libglm-dev libstb-dev libcli11-dev
  fonts-dejavu-core
  clang libclang-rt-14-dev
)
# The tests: the window tests run under a virtual X server; the install test validates the
# desktop entry and renders the manual pages.
if [ "${1:-}" = "--with-x" ]; then packages+=(xvfb xauth desktop-file-utils man-db groff-base); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
