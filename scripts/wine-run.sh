#!/usr/bin/env bash
# Runs a Windows program under wine64: the build's emulator for its tests.
#   scripts/wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# WINEPREFIX, when set, wins over PREFIX; scripts/wine-prefix.sh makes either. Without a
# DISPLAY, the private X server that PREFIX.display names, if any, is used (wine-display.sh).
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=${WINEPREFIX:-$prefix}
if [[ -z "${DISPLAY:-}" && -s "$prefix.display" ]]; then
    DISPLAY=$(cat "$prefix.display")
    export DISPLAY
fi
export WINEDEBUG=${WINEDEBUG:--all}
# Wine spells Windows file names in the locale's character set: UTF-8 whatever the caller's.
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
# A prefix without Chinese sees none of the machine's fonts (see wine-prefix.sh).
if [[ -f "$WINEPREFIX/fonts.conf" ]]; then
    export FONTCONFIG_FILE=$WINEPREFIX/fonts.conf
fi
if [[ ! -d "$WINEPREFIX/drive_c" ]]; then
    "$(dirname "$0")/wine-prefix.sh" create "$WINEPREFIX"
fi
exec /usr/lib/wine/wine64 "$@"
