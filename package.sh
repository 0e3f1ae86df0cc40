#!/usr/bin/env bash
# Installs what is missing, builds the game and makes its Debian package in build-package/.
# With --web, makes the browser edition's site for any static host instead, as a zip in
# build-web/ (see README.txt inside it).
set -euo pipefail
cd "$(dirname "$0")"
if [[ "${1:-}" == "--web" && $# -eq 1 ]]; then
    scripts/setup.sh --web
    cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake >/dev/null
    cmake --build build-web --parallel "$(nproc)" --target web-zip
    site=$(realpath build-web/warrens-web-*.zip)
    echo
    echo "Made $site: unpack it anywhere a static web server serves, at any path (its README.txt says how)."
    exit
fi
scripts/setup.sh --package
cmake -S . -B build-package -DBUILD_TESTING=OFF >/dev/null
cmake --build build-package --parallel "$(nproc)"
rm -f build-package/warrens_*.deb
(cd build-package && cpack -G DEB)
package=$(realpath build-package/warrens_*.deb)
echo
echo "Made $package; install it with: sudo apt install $package"
