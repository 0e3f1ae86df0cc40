#!/usr/bin/env bash
# Builds the game and its benchmark in Release, and the Windows edition in Release, and measures
# both under a virtual X server (the Linux one on X11 and on Wayland under weston, the Windows
# program under wine, beside an idle Win32 program that shows what wine itself costs):
# key-to-screen latency, idle CPU on the menu and on a level, time to the first frame and peak
# resident memory. Debian's cutemaze and xsok, which it installs, are measured alongside for
# comparison.
# Then it builds the web edition and measures it in headless Chromium (tests/web/benchmark.mjs).
# Arguments go to the benchmark:
#   [--taps N] [--idle-seconds S] [--windows PATH|none] [--idle-window PATH|none]
#   [--cutemaze PATH|none] [--xsok PATH|none] [--shots DIR] [--wayland yes|no]
# With --web as the first argument only the web edition is measured, the rest going to its
# benchmark: [--loads N] [--taps N] [--idle-seconds S]; with --no-web only the desktop ones.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
    cat <<'USAGE'
usage: scripts/benchmark.sh [--no-web] [--taps N] [--idle-seconds S] [--windows PATH|none]
                            [--idle-window PATH|none] [--cutemaze PATH|none] [--xsok PATH|none]
                            [--shots DIR] [--wayland yes|no]
       scripts/benchmark.sh --web [--loads N] [--taps N] [--idle-seconds S] [--site DIR]
       scripts/benchmark.sh --help
Builds the game and the Windows edition in Release and measures them under a virtual X server
(key-to-screen latency, idle CPU, first frame, peak memory), then the browser edition in
headless Chromium; --no-web measures the desktop editions alone, --web the browser edition alone.
USAGE
}
fail() {
    echo "scripts/benchmark.sh: $1" >&2
    usage >&2
    exit 2
}

web=yes
case "${1:-}" in
--web) web=only; shift ;;
--no-web) web=no; shift ;;
esac
# Each option of the benchmark takes a value; all are checked before anything is built.
options=(--taps --idle-seconds --windows --idle-window --cutemaze --xsok --shots --wayland)
[[ $web == only ]] && options=(--loads --taps --idle-seconds --site)
arguments=("$@")
for ((i = 0; i < ${#arguments[@]}; i += 2)); do
    option=${arguments[i]}
    [[ $option == --help ]] && { usage; exit 0; }
    [[ " ${options[*]} " == *" $option "* ]] || fail "unknown option: $option"
    ((i + 1 < ${#arguments[@]})) || fail "$option needs a value"
done

scripts/setup.sh --tests --benchmark

measure_web() {
    cmake --preset web >/dev/null
    cmake --build --preset web --parallel "$(nproc)" --target all web-release >&2
    if [[ ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]]; then
        npm ci --prefix tests/web --no-audit --no-fund >&2
    fi
    node tests/web/benchmark.mjs "$@"
}
if [[ $web == only ]]; then
    measure_web "$@"
    exit
fi

# The presets' trees, or others named in the environment.
build=${BENCHMARK_BUILD_DIR:-build-release}
windows=${BENCHMARK_WINDOWS_BUILD_DIR:-build-windows-release}
cmake --preset benchmark-windows -B "$windows" >/dev/null
cmake --build "$windows" --parallel "$(nproc)" --target warrens >&2
cmake --preset benchmark -B "$build" -DWARRENS_WINDOWS_BUILD="$PWD/$windows" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target warrens warrens_benchmark >&2
"$build"/tests/benchmark/warrens_benchmark "$@"
if [[ $web == yes ]]; then
    echo
    measure_web
fi
