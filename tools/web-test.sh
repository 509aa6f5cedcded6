#!/usr/bin/env bash
# The browser build's checks: the headless program under node gives the same log as the
# desktop's (the front-end loop and Level1, each played by the bot to "Level Complete"), then
# the page's test in headless Chromium (app/web/test/page.mjs). puppeteer-core comes from
# npm into BUILD/npm once; the browser is Debian's chromium.
#   tools/web-test.sh BUILD [DESKTOP_BUILD]
set -euo pipefail
build="$(realpath "${1:-build-web}")"
desktop="${2:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$build/web-test"
mkdir -p "$out"
failed=0
if [ -x "$desktop/dogwatch-sim" ] && [ -f "$build/dogwatch-sim.js" ]; then
  # The front-end loop from Loading to a completed level, and Level1 played by the bot to its end.
  runs=("--autoplay --until-active 'Level Complete' --max-seconds 300"
        "--scene Level1 --autoplay --until-active 'Level Complete' --max-seconds 300")
  for i in "${!runs[@]}"; do
    rm -f "$out"/node-$i.sqlite* "$out"/native-$i.sqlite*
    ok=1
    eval node --no-experimental-fetch "$build/dogwatch-sim.js" --data "$root" --prefs "$out/node-$i.sqlite" ${runs[$i]} >"$out/node-$i.log" 2>&1 || ok=0
    eval "$desktop/dogwatch-sim" --data "$root" --prefs "$out/native-$i.sqlite" ${runs[$i]} >"$out/native-$i.log" 2>&1 || ok=0
    if [ $ok = 1 ] && cmp -s "$out/node-$i.log" "$out/native-$i.log"; then
      echo "ok   node's dogwatch-sim ${runs[$i]}: the desktop's log ($(wc -l <"$out/node-$i.log") lines)"
    else
      echo "FAIL node's dogwatch-sim ${runs[$i]}: differs from the desktop's"; diff "$out/node-$i.log" "$out/native-$i.log" | head -5
      failed=1
    fi
  done
else
  echo "web-test: no $desktop/dogwatch-sim (make build) or no node build of it: the logs are not compared"
fi
if [ ! -d "$build/npm/node_modules/puppeteer-core" ]; then
  mkdir -p "$build/npm"
  (cd "$build/npm" && npm install --no-audit --no-fund --silent puppeteer-core@22 >/dev/null)
fi
node "$root/app/web/test/page.mjs" "$build" "$out" || failed=1
exit $failed
