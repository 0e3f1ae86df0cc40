#!/usr/bin/env bash
# Builds the game and its screenshot program in Release and takes the README's pictures from the
# real binary under a private virtual X server, into docs/screenshots (or the directory given).
# Usage: scripts/screenshots.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

build=${SCREENSHOTS_BUILD_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target warrens warrens_screenshots >&2
exec "$build"/tests/e2e/warrens_screenshots "${1:-docs/screenshots}"
