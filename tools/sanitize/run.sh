#!/usr/bin/env bash
# Runs the whole test suite and the headless program's flows from a sanitizer build
# (make sanitize). Any finding of AddressSanitizer, LeakSanitizer or UBSan fails the run.
set -euo pipefail
build="$1"
jobs="${2:-2}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$here/ubsan.supp:print_stacktrace=1:halt_on_error=1"

(cd "$build" && ctest --output-on-failure -j "$jobs" -LE window)
# The window tests draw through Mesa, which SDL unloads before the process ends: its leaks
# then point into a library that is no longer mapped, cannot be named and so cannot be
# suppressed as a system library's. Memory errors and UBSan still stop them; leaks are
# checked in every other suite.
(cd "$build" && ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --output-on-failure -j "$jobs" -L window)

# The flows a player goes through, played by the bot from the program itself.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sim="$build/dogwatch-sim"
flow() {
    local what="$1"; shift
    echo "sanitize: $what"
    if ! "$sim" --data "$root" "$@" >"$work/out.txt" 2>&1; then
        tail -n 40 "$work/out.txt"
        echo "sanitize: $what failed"
        exit 1
    fi
}
flow "from Loading to the first completed level" --scene Loading --autoplay --prefs "$work/a.sqlite" \
    --until-log "final level count-------1" --max-seconds 600 --dump-prefs
flow "Level1 caught by the bot" --scene Level1 --autoplay --prefs "$work/b.sqlite" --until-active "Level Complete" \
    --max-seconds 300
printf 'SQLite format 3\0not a store at all' > "$work/damaged.sqlite"
flow "the main menu with a damaged store" --scene MainMenu --prefs "$work/damaged.sqlite" --frames 120
echo "sanitize: every flow ran clean"
