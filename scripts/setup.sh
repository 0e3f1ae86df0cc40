#!/usr/bin/env bash
# Installs the Debian packages that building the game needs, if any are missing; with --tests
# also those that its tests need, with --package those that making its Debian package needs,
# with --windows those that making the Windows edition and its packages need, with --web those
# that building and serving the browser edition need, with --benchmark the games that
# scripts/benchmark.sh measures beside ours. With --list it installs nothing and lists the
# packages those options need, one a line.
# Usage: scripts/setup.sh [--tests] [--package] [--windows] [--web] [--benchmark] [--list] [--help]
set -euo pipefail
usage="usage: scripts/setup.sh [--tests] [--package] [--windows] [--web] [--benchmark] [--list] [--help]"

packages=(
    g++ cmake make pkg-config
    libsdl2-dev libsdl2-ttf-dev libfontconfig-dev zlib1g-dev libwayland-dev
    fontconfig fonts-arphic-ukai
)
# The Windows edition and its packages (scripts/windows-packages.sh), with the Kai face it carries;
# the tests build them too.
windows=(g++-mingw-w64-x86-64-posix nsis python3-fonttools)
# The browser edition: Debian's emscripten (which brings the node that also serves the site),
# fontTools with Brotli for its WOFF2 web font, and FreeType, with which the build measures the
# face as the Linux edition draws it; the tests build it too.
web=(emscripten python3-fonttools python3-brotli libfreetype-dev)
list=no
for option in "$@"; do
    case "$option" in
    --help)
        echo "$usage"
        echo "Installs the Debian packages that building the game, and what the options name, need."
        exit 0
        ;;
    --list)
        list=yes
        ;;
    --tests)
        packages+=(
            googletest libgtest-dev
            xvfb libx11-dev libxtst-dev libxdamage-dev
            dpkg-dev file desktop-file-utils appstream man-db lintian
            weston libdecor-0-plugin-1-cairo libegl-mesa0 libgl1-mesa-dri openbox wmctrl
            "${windows[@]}" wine wine64 "${web[@]}"
            libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3
            # Chromium's setuid sandbox, for users other than root where the kernel gives them
            # no namespaces of their own (a chroot, a locked-down kernel): without either it
            # will not start for them at all.
            chromium chromium-sandbox
        )
        # The browser tests' driver comes from npm; a node and npm already on PATH are kept.
        command -v npm >/dev/null || packages+=(nodejs npm)
        ;;
    --package)
        # cpack finds the program with file; dpkg-shlibdeps reads its libraries' packages.
        packages+=(dpkg-dev file)
        ;;
    --windows)
        packages+=("${windows[@]}")
        ;;
    --web)
        packages+=("${web[@]}")
        ;;
    --benchmark)
        # Only measured, from outside: two small X11 maze and puzzle games of Debian's.
        packages+=(cutemaze xsok)
        ;;
    *)
        echo "$usage" >&2
        exit 2
        ;;
    esac
done

# Each package once, however many of the lists above name it.
declare -A named=()
wanted=()
for package in "${packages[@]}"; do
    [[ -n ${named[$package]:-} ]] && continue
    named[$package]=1
    wanted+=("$package")
done
if [[ $list == yes ]]; then
    printf '%s\n' "${wanted[@]}"
    exit 0
fi

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
# sudo clears the environment, so the front end is named on its command line: otherwise debconf
# looks for a terminal to ask on and warns for each package that has none.
as_root=(env DEBIAN_FRONTEND=noninteractive)
[[ $(id -u) -ne 0 ]] && as_root=(sudo DEBIAN_FRONTEND=noninteractive)
# Another install holding the package lock (an unattended upgrade, a second set-up) is waited
# for, as long as one may reasonably take, rather than failed on at once. apt waits for that lock
# itself; the lock of its package lists, which an update takes, it does not wait for, so an
# update that finds it held is tried again until it gets it.
lock_wait=1200
apt_get=("${as_root[@]}" apt-get -o "DPkg::Lock::Timeout=$lock_wait")
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
waited=0
until "${apt_get[@]}" update -q 2>"$errors"; do
    if ! grep -q 'lists/lock' "$errors" || ((waited >= lock_wait)); then
        cat "$errors" >&2
        exit 1
    fi
    ((waited == 0)) && echo "Waiting for another update of the package lists to finish..."
    sleep 2
    waited=$((waited + 2))
done
cat "$errors" >&2
"${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"
