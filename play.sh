#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. With --web, builds the browser
# edition instead and serves it on 127.0.0.1, port 8143 (or PORT), printing the address to open;
# --lan serves it to the local network as well. Ctrl+C stops the server.
# Usage: ./play.sh [--web [--lan]] [--help]
set -euo pipefail
cd "$(dirname "$0")"
usage() {
    cat <<'USAGE'
usage: ./play.sh [--web [--lan]] [--help]
Installs what is missing, builds the game and starts it.
  --web   the browser edition instead, as a host would serve it (installable, playable
          offline): built and served on 127.0.0.1, port 8143 (or PORT), with the address to
          open printed; Ctrl+C stops the server
  --lan   with --web: served to the local network as well
  --help  this text, and nothing else done
USAGE
}
web=no
lan=()
for option in "$@"; do
    case "$option" in
    --web) web=yes ;;
    --lan) lan=(--lan) ;;
    --help) usage; exit 0 ;;
    *) echo "./play.sh: unknown option: $option" >&2; usage >&2; exit 2 ;;
    esac
done
if [[ $web == no && ${#lan[@]} -gt 0 ]]; then
    echo "./play.sh: --lan goes with --web" >&2
    usage >&2
    exit 2
fi

if [[ $web == yes ]]; then
    scripts/setup.sh --web
    cmake --preset web >/dev/null
    # The release as a host would serve it: installable and playable offline.
    cmake --build --preset web --parallel "$(nproc)" --target web-release
    # The same port every run: settings belong to the page's address.
    exec node scripts/serve-web.mjs build-web/release --port "${PORT:-8143}" "${lan[@]}"
fi
scripts/setup.sh
cmake --preset game >/dev/null
cmake --build --preset game --parallel "$(nproc)"
exec build/warrens
