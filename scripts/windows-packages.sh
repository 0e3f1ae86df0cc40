#!/usr/bin/env bash
# Builds the Windows edition and its packages on Debian, installing what is missing (mingw-w64
# and NSIS): warrens-<version>-windows.zip and warrens-<version>-setup.exe, in
# build-windows-packages/packaging/windows/.
# Usage: scripts/windows-packages.sh [--help]
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
    cat <<'USAGE'
usage: scripts/windows-packages.sh [--help]
Builds the Windows edition's packages, warrens-<version>-windows.zip and
warrens-<version>-setup.exe, in build-windows-packages/packaging/windows/.
  --help  this text, and nothing else done
USAGE
}
for option in "$@"; do
    case "$option" in
    --help) usage; exit 0 ;;
    *) echo "scripts/windows-packages.sh: unknown option: $option" >&2; usage >&2; exit 2 ;;
    esac
done

scripts/setup.sh --windows

build="build-windows-packages"
cmake --preset windows-packages >/dev/null
cmake --build --preset windows-packages --parallel "$(nproc)"
for package in "$build"/packaging/windows/warrens-*-windows.zip \
    "$build"/packaging/windows/warrens-*-setup.exe; do
    echo "$package"
done
