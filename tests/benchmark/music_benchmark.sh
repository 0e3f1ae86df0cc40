#!/usr/bin/env bash
# Not a test: what the music costs the real programs while it plays, with the music on and
# off, under a private Xvfb: the program file's size, CPU over a stretch of playing (the
# nanosecond run times of /proc/PID/task/*/schedstat, every thread of the game, and under wine
# every process of the prefix), and the peak resident memory after the piece's first forty
# seconds. The Linux program plays to SDL's disk driver writing to /dev/null in real time; the
# Windows one to wine's ALSA output on a device of the script's own, a FIFO that is read at the
# music's own rate (an ALSA null device alone would take the sound several times faster than
# it plays).
#   tests/benchmark/music_benchmark.sh LINUX_PROGRAM [WINDOWS_PROGRAM] [SECONDS]
set -euo pipefail
linux=$(realpath "$1")
windows=${2:+$(realpath "$2")}
seconds=${3:-40}
repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
xvfb=
cleanup() {
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    if [[ -d $scratch/prefix ]]; then
        WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" </dev/null \
    >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [[ -s $scratch/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")
mkfifo "$scratch/sound"
printf 'pcm.null { type null }\npcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' \
    "$scratch/sound" >"$scratch/asound.conf"
# Takes the sound at 44,100 frames of 4 bytes a second, as a sound card would.
cat >"$scratch/pace.py" <<'PACE'
import sys, time
sound = open(sys.argv[1], 'rb', buffering=0)
start, taken = time.monotonic(), 0
while True:
    due = start + taken / 176400
    if due > time.monotonic():
        time.sleep(due - time.monotonic())
    chunk = sound.read(4410)
    if not chunk:
        break
    taken += len(chunk)
PACE

# Nanoseconds run by every thread of the given processes so far.
runNanos() {
    local total=0 pid task
    for pid in "$@"; do
        for task in /proc/"$pid"/task/*/schedstat; do
            read -r ns _ <"$task" 2>/dev/null && total=$((total + ns))
        done
    done
    echo "$total"
}

# The processes to count: the game's, and under wine all of the prefix's.
processesOf() {
    if [[ $1 == wine ]]; then
        pgrep -f "$scratch/prefix|wineserver|warrens.exe" | while read -r pid; do
            grep -qa "WINEPREFIX=$scratch/prefix" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
        done
    else
        echo "$2"
    fi
}

peakMb() {
    awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"
}

# measure KIND PROGRAM BGM: prints "cpu% peakMB"
measure() {
    local kind=$1 program=$2 bgm=$3 dir=$scratch/run-$1-$3 pid pacer=
    mkdir -p "$dir"
    printf '[Settings]\r\nlanguage=0\r\nrandom map=0\r\nbgm=%s\r\n' "$bgm" >"$dir/warrens.ini"
    if [[ $kind == wine ]]; then
        python3 "$scratch/pace.py" "$scratch/sound" &
        pacer=$!
        (cd "$dir" && ALSA_CONFIG_PATH=$scratch/asound.conf \
            WINEPREFIX=$scratch/prefix "$repo/scripts/wine-run.sh" "$scratch/prefix" "$program" \
            </dev/null >/dev/null 2>&1) &
        # Wine's process of the program goes by the program's own path.
        for _ in $(seq 300); do pid=$(pgrep -fx "$program" -n || true); [[ -n $pid ]] && break; sleep 0.1; done
    else
        (cd "$dir" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$program" \
            </dev/null >/dev/null 2>&1) &
        pid=$!
    fi
    sleep 3
    mapfile -t pids < <(processesOf "$kind" "$pid")
    local before after
    before=$(runNanos "${pids[@]}")
    sleep "$seconds"
    after=$(runNanos "${pids[@]}")
    local peak
    peak=$(peakMb "$pid")
    kill "$pid" 2>/dev/null || true
    if [[ $kind == wine ]]; then
        WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
        kill "$pacer" 2>/dev/null || true
    fi
    wait 2>/dev/null || true
    awk -v ns=$((after - before)) -v s="$seconds" -v peak="$peak" \
        'BEGIN { printf "%.2f %s\n", ns / 1e9 / s * 100, peak }'
}

sizeMb() {
    awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.2f", b / 1048576 }'
}

echo "Linux $linux: $(sizeMb "$linux") MB"
read -r onCpu onPeak < <(measure linux "$linux" 1)
read -r offCpu offPeak < <(measure linux "$linux" 0)
echo "Linux, music on:  CPU $onCpu % of one core over ${seconds} s, peak resident $onPeak MB"
echo "Linux, music off: CPU $offCpu % of one core over ${seconds} s, peak resident $offPeak MB"
if [[ -n $windows ]]; then
    "$repo/scripts/wine-prefix.sh" create "$scratch/prefix" >/dev/null 2>&1
    echo "Windows $windows: $(sizeMb "$windows") MB"
    read -r onCpu onPeak < <(measure wine "$windows" 1)
    read -r offCpu offPeak < <(measure wine "$windows" 0)
    echo "wine, music on:   CPU $onCpu % of one core over ${seconds} s (every process of the prefix), peak resident of warrens.exe $onPeak MB"
    echo "wine, music off:  CPU $offCpu % of one core over ${seconds} s, peak resident $offPeak MB"
fi
