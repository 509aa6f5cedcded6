#!/usr/bin/env bash
# Installs the build into a fresh prefix and plays the installed game from another folder: the
# programs must find their data beside themselves. Also validates the desktop entry and renders
# the manual pages. Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
cd /
"$prefix/bin/dogwatch-sim" --version
"$prefix/bin/dogwatch-sim" --scene Level1 --autoplay --until-active "Level Complete" --max-seconds 300 \
  --prefs "$prefix/check.sqlite" >/dev/null
echo "installed dogwatch-sim played Level1 to its end"
# It read the installed data, not a source tree's: without Level1 there, Level1 is unknown.
sed -i '/name: Level1,/d' "$prefix/share/dogwatch/scenes/build.yaml"
status=0
"$prefix/bin/dogwatch-sim" --scene Level1 --frames 1 --prefs "$prefix/check.sqlite" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "the installed program did not read its installed data"; exit 1; }
desktop-file-validate "$prefix/share/applications/dogwatch.desktop"
test -s "$prefix/share/icons/hicolor/256x256/apps/dogwatch.png"
for page in dogwatch dogwatch-sim; do
  MANWIDTH=80 man -l "$prefix/share/man/man6/$page.6" 2>&1 >/dev/null | (! grep .) || { echo "man: warnings in $page.6"; exit 1; }
  MANWIDTH=80 man -l "$prefix/share/man/man6/$page.6" | grep -q "^NAME"
done
echo "desktop entry and manual pages are good"
