#!/usr/bin/env bash
# Builds the game and its screenshot program in Release and takes the README's pictures from the
# real binary under a private virtual X server, into docs/screenshots (or the directory given).
# Usage: scripts/screenshots.sh [DIR] [--help]
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
    cat <<'USAGE'
usage: scripts/screenshots.sh [DIR] [--help]
Builds the game and its screenshot program in Release and takes the README's pictures from the
real program under a private virtual X server, into DIR (docs/screenshots unless given).
  --help  this text, and nothing else done
USAGE
}
into=
for argument in "$@"; do
    case "$argument" in
    --help) usage; exit 0 ;;
    -*) echo "scripts/screenshots.sh: unknown option: $argument" >&2; usage >&2; exit 2 ;;
    *)
        if [[ -n $into ]]; then
            echo "scripts/screenshots.sh: one directory only" >&2
            usage >&2
            exit 2
        fi
        into=$argument
        ;;
    esac
done

scripts/setup.sh --tests

# The benchmark's tree, or another named in the environment.
build=${SCREENSHOTS_BUILD_DIR:-build-release}
cmake --preset benchmark -B "$build" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target warrens warrens_screenshots >&2
exec "$build"/tests/e2e/warrens_screenshots "${into:-docs/screenshots}"
