#!/usr/bin/env bash
# The page's test in headless Chromium (app/web/test/page.mjs), against the page in BUILD.
# puppeteer-core comes from npm into BUILD/npm once; the browser is Debian's chromium.
#   tools/web-test.sh BUILD
set -euo pipefail
build="$(realpath "${1:-build-web}")"
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -d "$build/npm/node_modules/puppeteer-core" ]; then
  mkdir -p "$build/npm"
  (cd "$build/npm" && npm install --no-audit --no-fund --silent puppeteer-core@22 >/dev/null)
fi
node "$root/app/web/test/page.mjs" "$build" "$build/web-test"
