#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. With --web, builds the browser
# edition instead and serves it on 127.0.0.1, port 8143 (or PORT), printing the address to open;
# --lan serves it to the local network as well. Ctrl+C stops the server.
# Usage: ./play.sh [--web [--lan]]
set -euo pipefail
cd "$(dirname "$0")"
if [[ "${1:-}" == "--web" ]]; then
    lan=()
    case "${2:-}" in
    "") ;;
    --lan) lan=(--lan) ;;
    *) echo "usage: ./play.sh [--web [--lan]]" >&2 && exit 2 ;;
    esac
    scripts/setup.sh --web
    cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake >/dev/null
    # The release as a host would serve it: installable and playable offline.
    cmake --build build-web --parallel "$(nproc)" --target web-release
    # The same port every run: settings belong to the page's address.
    exec node scripts/serve-web.mjs build-web/release --port "${PORT:-8143}" "${lan[@]}"
fi
if [[ $# -gt 0 ]]; then
    echo "usage: ./play.sh [--web [--lan]]" >&2
    exit 2
fi
scripts/setup.sh
cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target warrens
exec build/warrens
