#!/usr/bin/env bash
# Runs fuzzing programs from their seeds. With a name, that one for as long as asked; with none, each briefly.
#   scripts/fuzz.sh Pack 600      one program for ten minutes
#   scripts/fuzz.sh               every program for 20 s; fails on the first finding
# Findings go to build/fuzz/findings/NAME, outside the repository; new inputs that reach further go to
# build/fuzz/corpus/NAME, and the seeds in fuzz/seeds/NAME stay as they are.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$root"

programs=()
for source in fuzz/*.cpp; do programs+=("$(basename "$source" .cpp)"); done
if [[ $# -ge 1 ]]; then
    programs=("$1")
fi
seconds="${2:-20}"
install_missing_packages
build fuzz "${programs[@]/#/fuzz-}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer || true)}"
for name in "${programs[@]}"; do
    corpus="build/fuzz/corpus/$name" findings="build/fuzz/findings/$name"
    mkdir -p "$corpus" "$findings"
    echo "fuzz-$name: $seconds s"
    "build/fuzz/fuzz/fuzz-$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/seeds/$name"
done
