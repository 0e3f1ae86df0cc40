#!/usr/bin/env bash
# Builds the Windows edition and its packages on Debian, installing what is missing (mingw-w64
# and NSIS): warrens-<version>-windows.zip and warrens-<version>-setup.exe, in
# build-windows-packages/packaging/windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --windows

build=build-windows-packages
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target windows-packages
for package in "$build"/packaging/windows/warrens-*-windows.zip \
    "$build"/packaging/windows/warrens-*-setup.exe; do
    echo "$package"
done
