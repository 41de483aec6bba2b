#!/usr/bin/env bash
# Formats the C++ sources, or with --check only reports those that need it.
set -euo pipefail
cd "$(dirname "$0")/.."

options=(-i)
[ "${1:-}" != --check ] || options=(--dry-run --Werror)
git ls-files -z '*.cpp' '*.h' | xargs -0r -P "$(nproc)" -n 32 clang-format "${options[@]}"
