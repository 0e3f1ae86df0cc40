#!/usr/bin/env bash
# Builds the game and its benchmark in Release and measures the game under a virtual X server:
# key-to-screen latency, idle CPU on the menu and on a level, time to the first frame and peak
# resident memory. Where Debian's cutemaze is installed it is measured alongside for comparison.
# Arguments go to the benchmark: [--taps N] [--idle-seconds S] [--cutemaze PATH|none] [--shots DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

build=${BENCHMARK_BUILD_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target warrens warrens_benchmark >&2
exec "$build"/tests/benchmark/warrens_benchmark "$@"
