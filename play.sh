#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. With --web, builds the browser
# edition instead and serves it on 127.0.0.1 (PORT, or a free port), printing the address to
# open; Ctrl+C stops the server.
# Usage: ./play.sh [--web] [--help]
set -euo pipefail
cd "$(dirname "$0")"
usage() {
    cat <<'USAGE'
usage: ./play.sh [--web] [--help]
Installs what is missing, builds the game and starts it.
  --web   the browser edition instead: built and served on 127.0.0.1 (PORT, or a free port),
          with the address to open printed; Ctrl+C stops the server
  --help  this text, and nothing else done
USAGE
}
web=no
for option in "$@"; do
    case "$option" in
    --web) web=yes ;;
    --help) usage; exit 0 ;;
    *) echo "./play.sh: unknown option: $option" >&2; usage >&2; exit 2 ;;
    esac
done

if [[ $web == yes ]]; then
    scripts/setup.sh --web
    cmake --preset web >/dev/null
    cmake --build --preset web --parallel "$(nproc)"
    exec node scripts/serve-web.mjs build-web/site --port "${PORT:-0}"
fi
scripts/setup.sh
cmake --preset game >/dev/null
cmake --build --preset game --parallel "$(nproc)"
exec build/warrens
