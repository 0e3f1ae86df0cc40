#!/usr/bin/env bash
# Installs the Debian packages that building and testing the game need, if any are missing.
# Usage: scripts/setup.sh [--tests|--windows]
set -euo pipefail

packages=(
    g++ cmake make pkg-config
    libsdl2-dev libsdl2-ttf-dev libfontconfig-dev zlib1g-dev
    fontconfig fonts-arphic-ukai
)
# The Windows edition and its packages (scripts/windows-packages.sh); the tests build them too.
if [[ "${1:-}" == "--tests" || "${1:-}" == "--windows" ]]; then
    packages+=(g++-mingw-w64-x86-64-posix nsis)
fi
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(
        googletest libgtest-dev
        xvfb libx11-dev libxtst-dev libxdamage-dev
        dpkg-dev file desktop-file-utils appstream man-db
        wine wine64 openbox
        libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3
    )
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
