#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs every test: the unit and
# behaviour tests under AddressSanitizer and UndefinedBehaviorSanitizer and, for the Windows
# edition, under wine, then the end-to-end tests of the real binary under a virtual X server, and
# those of the Windows edition and its packages under wine, and last the web edition's in headless
# Chromium. Each tree is configured from its preset (CMakePresets.json) and builds only what is
# run from it.
# Usage: ./test.sh [--help]
set -euo pipefail
cd "$(dirname "$0")"
usage() {
    cat <<'USAGE'
usage: ./test.sh [--help]
Installs what is missing, builds the game and its tests, and runs every test: unit and behaviour
tests (sanitized, and the Windows edition's under wine), end-to-end tests on X11, Wayland and
under wine, and the browser edition's in headless Chromium.
  --help  this text, and nothing else done
USAGE
}
for option in "$@"; do
    case "$option" in
    --help) usage; exit 0 ;;
    *) echo "./test.sh: unknown option: $option" >&2; usage >&2; exit 2 ;;
    esac
done

scripts/setup.sh --tests
# For the tests run here without ctest, what tests/environment.cmake gives those under it: no
# machine's bus.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null DBUS_SYSTEM_BUS_ADDRESS=unix:path=/dev/null

werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
jobs=$(nproc)

# The end-to-end tests and the program they run (build/), the sanitized unit tests
# (build-sanitize/), and the Windows edition with its packages and unit tests (build-windows/).
for tree in e2e sanitize windows; do
    cmake --preset "$tree" -DWARRENS_WERROR=$werror >/dev/null
    cmake --build --preset "$tree" --parallel "$jobs"
done

ctest --preset sanitize --parallel "$jobs"
# The settings file's rules once more as a user who is not root, for whom permissions mean what
# they say: copies of the tests that hold them, run as nobody, in a scratch folder of its own.
if [[ $(id -u) == 0 ]]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cp build-sanitize/tests/platform/linux/{files_tests,replacement_tests} \
        build-sanitize/tests/shell/shell_tests "$scratch"
    mkdir "$scratch/home"
    chown 65534:65534 "$scratch/home"
    chmod 755 "$scratch"
    for tests in files_tests replacement_tests "shell_tests --gtest_filter=SettingsFile*"; do
        # shellcheck disable=SC2086 # the filter is meant to split off
        (cd "$scratch/home" && setpriv --reuid=65534 --regid=65534 --clear-groups \
            env HOME="$scratch/home" TMPDIR="$scratch/home" "$scratch"/$tests --gtest_brief=1)
    done
fi
ctest --preset windows --parallel "$jobs"
# The music's threads under ThreadSanitizer, a small program of the end-to-end tree's.
ctest --preset threads
ctest --preset e2e
ctest --preset e2e-windows

# The web edition, and its tests in headless Chromium against the built site served on 127.0.0.1.
cmake --preset web >/dev/null
cmake --build --preset web --parallel "$jobs" --target all web-zip
# npm keeps its own copy of the lock file in node_modules once it has installed from it.
if [[ ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]]; then
    npm ci --prefix tests/web --no-audit --no-fund
fi
node --test tests/web/{serve,music,browser,page,phone,release}.test.mjs
