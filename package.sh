#!/usr/bin/env bash
# Installs what is missing, builds the game and makes its Debian package in build-package/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --package
cmake -S . -B build-package -DBUILD_TESTING=OFF >/dev/null
cmake --build build-package --parallel "$(nproc)"
rm -f build-package/warrens_*.deb
(cd build-package && cpack -G DEB)
package=$(realpath build-package/warrens_*.deb)
echo
echo "Made $package; install it with: sudo apt install $package"
