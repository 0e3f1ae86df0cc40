#!/usr/bin/env bash
# Installs what is missing, builds the game and makes its Debian package in build-package/.
# Usage: ./package.sh [--help]
set -euo pipefail
cd "$(dirname "$0")"
usage() {
    cat <<'USAGE'
usage: ./package.sh [--help]
Installs what is missing, builds the game and makes its Debian package in build-package/.
  --help  this text, and nothing else done
USAGE
}
for option in "$@"; do
    case "$option" in
    --help) usage; exit 0 ;;
    *) echo "./package.sh: unknown option: $option" >&2; usage >&2; exit 2 ;;
    esac
done

scripts/setup.sh --package
cmake --preset package >/dev/null
cmake --build --preset package --parallel "$(nproc)"
rm -f build-package/warrens_*.deb
(cd build-package && cpack -G DEB)
package=$(realpath build-package/warrens_*.deb)
echo
echo "Made $package; install it with: sudo apt install $package"
