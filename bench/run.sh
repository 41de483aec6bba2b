#!/usr/bin/env bash
# Measures the engine against a bare OpenGL ES loop, and times the sample game's frames as the player plays it headless.
# The packs and both pictures stay in build/bench/work.
# Then counts, with callgrind, the instructions that the main thread spends on a cube in a frame, for each
# contestant at 2,000 and 20,000 cubes: a figure that does not depend on what else the machine is doing.
#   bench/run.sh           both
#   bench/run.sh --count   only the counts, of the games that the last full run made
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

install_missing_packages
build release corvane-bench sample
bench=$root/build/bench/corvane-bench
work=$root/build/bench/work
[ "${1:-}" = --count ] || "$bench" "$work" "$root/build/samples/Lagoon/VZRMain.qmk"

# count CONTESTANT N: instructions per cube and frame
count() {
    local out=$work/callgrind.$1.$2 frames
    frames=$(valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no --toggle-collect='*CountFrames*' \
        --callgrind-out-file="$out" "$bench" --count "$1" "$2" "$work" 2>"$out.log" | sed -n 's/ frames$//p')
    awk -v frames="$frames" -v cubes="$2" '/^totals:/ { printf "%.0f", $2 / frames / cubes }' "$out"
}

echo
printf '%-36s %12s %12s %12s\n' "instructions per cube and frame" "bare loop" "engine" "engine's own"
for cubes in 2000 20000; do
    bare=$(count bare $cubes)
    engine=$(count engine $cubes)
    printf '%-36s %12d %12d %12d\n' "$cubes cubes" "$bare" "$engine" $((engine - bare))
done
echo "(callgrind's files are in $work; callgrind_annotate shows where the engine's go)"
