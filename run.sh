#!/usr/bin/env bash
# Installs what is missing, builds the player and plays.
#   ./run.sh                   the sample game; without a display it writes a screenshot instead
#   ./run.sh [options] GAME    a pack, or a folder with VZRMain.qmk; --help lists the options
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

player=$root/build/corvane-player
sample=$root/build/samples/Lagoon

install_missing_packages
if [ $# -gt 0 ]; then
    build release corvane-player
    exec "$player" "$@"
fi

build release corvane-player sample
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$player" "$sample"
fi

screenshot=$root/build/Lagoon.jpg
"$player" --headless --fixed-fps 60 --frames 120 --screenshot "$screenshot" "$sample"
echo "There is no display, so the sample ran headless. Its last frame is in $screenshot"
