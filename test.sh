#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
#   ./test.sh         every test
#   ./test.sh asan    every test, under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./test.sh tsan    the tests that use threads, under ThreadSanitizer
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

preset=${1:-release}
case $preset in
release | debug | asan | tsan) ;;
*) echo "usage: $0 [asan | tsan | debug]" >&2 && exit 2 ;;
esac

install_missing_packages
build "$preset"
cd "$root" && ctest --preset "$preset" --parallel "$(nproc)"
