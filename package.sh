#!/usr/bin/env bash
# Installs what is missing, builds the game and makes its Debian package in build-package/.
# With --web, makes the browser edition's site for any static host instead, as a zip in
# build-web/ (see README.txt inside it).
# Usage: ./package.sh [--web] [--help]
set -euo pipefail
cd "$(dirname "$0")"
usage() {
    cat <<'USAGE'
usage: ./package.sh [--web] [--help]
Installs what is missing, builds the game and makes its Debian package in build-package/.
  --web   the browser edition's site for any static host instead, as a zip in build-web/
  --help  this text, and nothing else done
USAGE
}
web=no
for option in "$@"; do
    case "$option" in
    --web) web=yes ;;
    --help) usage; exit 0 ;;
    *) echo "./package.sh: unknown option: $option" >&2; usage >&2; exit 2 ;;
    esac
done

if [[ $web == yes ]]; then
    scripts/setup.sh --web
    cmake --preset web >/dev/null
    cmake --build --preset web --parallel "$(nproc)" --target web-zip
    site=$(realpath build-web/warrens-web-*.zip)
    echo
    echo "Made $site: unpack it anywhere a static web server serves, at any path (its README.txt says how)."
    exit
fi
scripts/setup.sh --package
cmake --preset package >/dev/null
cmake --build --preset package --parallel "$(nproc)"
rm -f build-package/warrens_*.deb
(cd build-package && cpack -G DEB)
package=$(realpath build-package/warrens_*.deb)
echo
echo "Made $package; install it with: sudo apt install $package"
