#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs every test: the unit and
# behaviour tests under AddressSanitizer and UndefinedBehaviorSanitizer and, for the Windows
# edition, under wine, then the end-to-end tests of the real binary under a virtual X server, and
# those of the Windows edition and its packages under wine, and last the web edition's in headless
# Chromium.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --tests
# For the tests run here without ctest, what tests/environment.cmake gives those under it: no
# machine's bus.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null DBUS_SYSTEM_BUS_ADDRESS=unix:path=/dev/null

werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
jobs=$(nproc)

cmake -S . -B build -DBUILD_TESTING=ON -DWARRENS_WERROR=$werror >/dev/null
cmake --build build --parallel "$jobs"
cmake -S . -B build-sanitize -DBUILD_TESTING=ON -DWARRENS_WERROR=$werror -DWARRENS_SANITIZE=ON >/dev/null
cmake --build build-sanitize --parallel "$jobs"
# The Windows edition, cross-built, and its packages; its tests run under wine.
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBUILD_TESTING=ON -DWARRENS_WERROR=$werror >/dev/null
cmake --build build-windows --parallel "$jobs" --target all windows-packages

ctest --test-dir build-sanitize --label-regex unit --output-on-failure --parallel "$jobs"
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
ctest --test-dir build-windows --label-regex unit --output-on-failure --parallel "$jobs"
ctest --test-dir build --label-regex '^e2e$' --output-on-failure
ctest --test-dir build --label-regex '^e2e-windows$' --output-on-failure

# The web edition, and its tests in headless Chromium against the built site served on 127.0.0.1.
cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake >/dev/null
cmake --build build-web --parallel "$jobs"
# npm keeps its own copy of the lock file in node_modules once it has installed from it.
if [[ ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]]; then
    npm ci --prefix tests/web --no-audit --no-fund
fi
node --test tests/web/serve.test.mjs tests/web/browser.test.mjs
