#!/usr/bin/env bash
# Runs each libFuzzer target of fuzz/ for the given seconds (make fuzz SECONDS=N). The corpus
# of each starts from the shipped files and grows in BUILD/corpus; a crash, leak, timeout or
# sanitizer finding leaves its input in BUILD/artifacts and fails the run.
set -euo pipefail
build="$1"
seconds="${2:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tools/sanitize/lsan.supp:print_suppressions=0"

seed() {  # copies the seed files into a target's corpus
    local dir="$build/corpus/$1"; shift
    mkdir -p "$dir"
    for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$dir/"; done
    return 0
}
seed fuzz_scene "$root"/scenes/*.yaml "$root"/scenes/prefabs/*.yaml "$root"/tests/fixtures/sim/scenes/*.yaml \
    "$root"/tests/fixtures/sim/scenes/prefabs/*.yaml
seed fuzz_timeline "$root"/tests/fixtures/sim/*.timeline
# A store as the game leaves it after its first frames.
if [ ! -f "$build/corpus/fuzz_prefs/seed.sqlite" ]; then
    mkdir -p "$build/corpus/fuzz_prefs"
    tmp="$(mktemp -d)"
    "$build/fuzz/make_prefs_seed" "$tmp/seed.sqlite"
    cp "$tmp/seed.sqlite" "$build/corpus/fuzz_prefs/seed.sqlite"
    rm -rf "$tmp"
fi

mkdir -p "$build/artifacts"
for target in fuzz_scene fuzz_timeline fuzz_prefs; do
    echo "fuzz: $target for $seconds s"
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$build/corpus/$target" \
        > "$build/artifacts/$target.log" 2>&1 || {
        tail -n 60 "$build/artifacts/$target.log"
        echo "fuzz: $target found a problem (input in $build/artifacts)"
        exit 1
    }
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/artifacts/$target.log" | sed "s/^/fuzz: $target /"
done
echo "fuzz: nothing found"
