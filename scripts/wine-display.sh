#!/usr/bin/env bash
# A private virtual X server for programs run under wine, which cannot make a window without
# one; the machine's own display, if any, is left alone.
#   scripts/wine-display.sh start FILE   start Xvfb on a free display, write ":N" to FILE
#   scripts/wine-display.sh stop FILE    stop the server FILE names and remove FILE
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 start|stop FILE" >&2; exit 2; }
file=$2

stop() {
    if [[ -f "$file.pid" ]]; then
        local pid
        pid=$(cat "$file.pid")
        # Only the server started here, never another process that took its number since.
        if grep -qa Xvfb "/proc/$pid/cmdline" 2>/dev/null && kill "$pid" 2>/dev/null; then
            for _ in $(seq 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
        fi
    fi
    rm -f "$file" "$file.pid" "$file.number"
}

case $1 in
start)
    stop
    # Xvfb picks a free display itself and says which: no race with other servers here.
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$file.number" \
        </dev/null >/dev/null 2>&1 &
    echo $! >"$file.pid"
    for _ in $(seq 100); do
        [[ -s "$file.number" ]] && break
        sleep 0.1
    done
    if [[ ! -s "$file.number" ]]; then
        stop
        echo "$0: Xvfb did not start" >&2
        exit 1
    fi
    echo ":$(tr -d '[:space:]' <"$file.number")" >"$file"
    rm -f "$file.number"
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop FILE" >&2
    exit 2
    ;;
esac
