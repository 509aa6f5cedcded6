#!/usr/bin/env bash
# Installs the Debian packages Dogwatch builds and tests with, when any is missing (clang and
# its runtime libraries are for the fuzz targets; GCC brings the sanitizers' own).
# Idempotent and quiet when everything is already there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libepoxy-dev libgl1-mesa-dri
  libbullet-dev libyaml-cpp-dev libyaml-dev libsqlite3-dev libglm-dev libstb-dev libcli11-dev
  fonts-dejavu-core
  clang libclang-rt-14-dev
)
# The tests: the window tests run under a virtual X server; the install test validates the
# desktop entry and renders the manual pages.
if [ "${1:-}" = "--with-x" ]; then packages+=(xvfb xauth desktop-file-utils man-db groff-base); fi
# The browser build: Debian's emscripten, node for its tests, chromium for the page's test, and
# dpkg-dev for `apt-get source` (the dependencies are built from Debian's own sources).
if [ "${1:-}" = "--web" ]; then packages+=(emscripten nodejs chromium dpkg-dev xz-utils tcl); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
[ "${1:-}" = "--web" ] || exit 0

# The sources of the libraries the desktop links, the same versions, from Debian's source
# packages, unpacked once into WEB_DEPS (default build-web/deps/src).
src="${WEB_DEPS:-build-web/deps/src}"
mkdir -p "$src"
need=()
for p in libsdl2 bullet yaml-cpp libyaml sqlite3; do
  [ -f "$src/$p.ready" ] || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0
# apt-get source needs a deb-src line for the configured mirror; add one beside it if missing.
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee /etc/apt/sources.list.d/dogwatch-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/dogwatch-src.list >/dev/null
  fi
  $sudo apt-get update -qq
fi
echo "setup: fetching the sources of ${need[*]}"
for p in "${need[@]}"; do
  dir="$src/$p"
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get source -qq --only-source "$p" >/dev/null 2>&1) || { echo "setup: cannot fetch the source of $p"; exit 1; }
  touch "$src/$p.ready"
done
