#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. With --web, builds the browser
# edition instead and serves it on 127.0.0.1 (PORT, or a free port), printing the address to
# open; Ctrl+C stops the server.
# Usage: ./play.sh [--web]
set -euo pipefail
cd "$(dirname "$0")"
if [[ "${1:-}" == "--web" ]]; then
    scripts/setup.sh --web
    cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake >/dev/null
    cmake --build build-web --parallel "$(nproc)"
    exec node scripts/serve-web.mjs build-web/site --port "${PORT:-0}"
fi
if [[ $# -gt 0 ]]; then
    echo "usage: ./play.sh [--web]" >&2
    exit 2
fi
scripts/setup.sh
cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target warrens
exec build/warrens
