#!/usr/bin/env bash
# Measures the engine against a bare OpenGL ES loop. The packs and both pictures stay in build/bench/work.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

install_missing_packages
build release corvane-bench
exec "$root/build/bench/corvane-bench" "$root/build/bench/work"
