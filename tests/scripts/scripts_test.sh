#!/usr/bin/env bash
# The scripts from outside: every top-level script's --help and unknown options, the set-up's
# package list and its waiting for the package lock, and a second configure of every preset's
# tree. The scripts run from a scratch copy of the repository's scripts, with stand-ins on PATH
# for every command that would install, build or run something, which note each call; so nothing
# here installs or builds, except the presets' trees, configured into the scratch folder.
#   tests/scripts/scripts_test.sh <source dir>
set -uo pipefail
source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The stand-ins: each notes its name and arguments in calls.log; dpkg-query says that nothing is
# installed, apt-get fails its first updates as a held lock would make it when told to
# (APT_UPDATES_LOCKED, or another error with APT_UPDATE_ERROR), sudo runs the rest.
mkdir -p "$work/bin" "$work/repo/scripts"
for command in cmake ctest cpack node npm setpriv; do
    # shellcheck disable=SC2016 # expanded by the stand-in when it runs
    printf '#!/bin/sh\necho "%s $*" >> "$CALLS"\n' "$command" > "$work/bin/$command"
done
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
echo "dpkg-query $*" >> "$CALLS"
printf not-installed
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >> "$CALLS"
case " $* " in *" update "*)
    tried=$(grep '^apt-get' "$CALLS" | grep -c ' update ')
    if [ "$tried" -le "${APT_UPDATES_LOCKED:-0}" ]; then
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
        exit 100
    fi
    if [ -n "${APT_UPDATE_ERROR:-}" ]; then
        echo "E: $APT_UPDATE_ERROR" >&2
        exit 100
    fi
esac
exit 0
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo $*" >> "$CALLS"
exec env "$@"
STUB
chmod +x "$work/bin"/*
cp "$source"/{play,test,package}.sh "$work/repo/"
cp "$source"/scripts/{setup,benchmark,screenshots,windows-packages}.sh "$work/repo/scripts/"
export PATH="$work/bin:$PATH" CALLS="$work/calls.log"

# Runs one script of the copy; its status, its output and what it called are left in $status,
# $work/out, $work/err and $CALLS.
run() {
    : > "$CALLS"
    (cd "$work/repo" && "$@" > "$work/out" 2> "$work/err" < /dev/null)
    status=$?
}
files() { (cd "$work/repo" && find . | sort); }

# script | arguments | status | a call it must have made, or nothing for none at all
cases=(
    "./play.sh|--help|0|"
    "./play.sh|--web --help|0|"
    "./play.sh|--bogus|2|"
    "./play.sh|--web extra|2|"
    "./play.sh||any|cmake --preset game"
    "./play.sh|--web --lan --help|0|"
    "./play.sh|--lan|2|"
    "./play.sh|--web --lan|any|node scripts/serve-web.mjs build-web/release --port 8143 --lan"
    "./test.sh|--help|0|"
    "./test.sh|--bogus|2|"
    "./test.sh||any|cmake --preset sanitize"
    "./package.sh|--help|0|"
    "./package.sh|-x|2|"
    "./package.sh||any|cmake --preset package"
    "./package.sh|--web --help|0|"
    "./package.sh|--web|any|cmake --build --preset web --parallel [0-9]* --target web-zip"
    "scripts/benchmark.sh|--help|0|"
    "scripts/benchmark.sh|--web --help|0|"
    "scripts/benchmark.sh|--taps 5 --help|0|"
    "scripts/benchmark.sh|--bogus 1|2|"
    "scripts/benchmark.sh|--taps|2|"
    "scripts/benchmark.sh|--web --wayland no|2|"
    "scripts/benchmark.sh|--no-web --taps 3|any|cmake --preset benchmark"
    "scripts/screenshots.sh|--help|0|"
    "scripts/screenshots.sh|--bogus|2|"
    "scripts/screenshots.sh|one two|2|"
    "scripts/screenshots.sh|shots|any|cmake --preset benchmark"
    "scripts/windows-packages.sh|--help|0|"
    "scripts/windows-packages.sh|--bogus|2|"
    "scripts/windows-packages.sh||any|cmake --preset windows-packages"
)
for row in "${cases[@]}"; do
    IFS='|' read -r script arguments expected call <<< "$row"
    what="$script $arguments"
    before=$(files)
    # shellcheck disable=SC2086 # the arguments are meant to split
    run "$script" $arguments
    if [[ $expected != any && $status != "$expected" ]]; then
        fail "$what: status $status, not $expected"
    fi
    if [[ -z $call ]]; then
        [[ -s $CALLS ]] && fail "$what: called $(head -1 "$CALLS")"
        [[ $(files) != "$before" ]] && fail "$what: changed the files"
        if [[ $expected == 0 ]]; then
            grep -q '^usage: ' "$work/out" || fail "$what: no usage on standard output"
        else
            grep -q '^usage: ' "$work/err" || fail "$what: no usage on standard error"
        fi
    else
        grep -q "^$call" "$CALLS" || fail "$what: never called $call"
    fi
done

# The package list: each package once, however many of the options' lists name it.
for options in "" "--tests" "--package" "--windows" "--web" "--windows --web" \
    "--tests --package --windows --web"; do
    # shellcheck disable=SC2086
    run scripts/setup.sh $options --list
    [[ $status == 0 && -s $work/out ]] || fail "setup.sh $options --list: status $status"
    twice=$(sort "$work/out" | uniq -d | tr '\n' ' ')
    [[ -n $twice ]] && fail "setup.sh $options --list names more than once: $twice"
done
run scripts/setup.sh --windows --web --list
[[ $(grep -cx python3-fonttools "$work/out") == 1 ]] ||
    fail "setup.sh --windows --web --list: python3-fonttools not listed once"

# The package lock: every apt-get waits for it, and an update that finds the lists locked is
# tried again, where any other failure ends the set-up at once.
for locked in 0 2; do
    APT_UPDATES_LOCKED=$locked run scripts/setup.sh --package
    [[ $status == 0 ]] || fail "setup.sh with $locked updates locked out: status $status"
    updates=$(grep '^apt-get' "$CALLS" | grep -c ' update ')
    [[ $updates == $((locked + 1)) ]] ||
        fail "setup.sh with $locked updates locked out: $updates updates"
    grep -q ' install .*dpkg-dev' "$CALLS" || fail "setup.sh with $locked locked out: no install"
    if grep '^apt-get' "$CALLS" | grep -qv -- '-o DPkg::Lock::Timeout=[1-9]'; then
        fail "setup.sh: an apt-get that does not wait for the lock: $(grep '^apt-get' "$CALLS")"
    fi
done
APT_UPDATE_ERROR="The repository is not signed." run scripts/setup.sh --package
[[ $status != 0 ]] || fail "setup.sh after a failed update: status 0"
[[ $(grep '^apt-get' "$CALLS" | grep -c ' update ') == 1 ]] ||
    fail "setup.sh tried a failed update again"
grep -q ' install ' "$CALLS" && fail "setup.sh installed after a failed update"
grep -q 'not signed' "$work/err" || fail "setup.sh kept the failed update's error to itself"

# Every preset's tree, configured and then configured again as the scripts do each time: neither
# warns of anything.
export PATH=${PATH#"$work/bin:"}
presets=$(cd "$source" && cmake --list-presets=configure | sed -n 's/^ *"\([^"]*\)".*/\1/p')
[[ -n $presets ]] || fail "no configure presets listed"
for preset in $presets; do
    for turn in first again; do
        if ! (cd "$source" && cmake --preset "$preset" -B "$work/trees/$preset") \
            > "$work/out" 2>&1; then
            fail "preset $preset, $turn configure: failed"
            cat "$work/out"
        elif grep -qi 'warning' "$work/out"; then
            fail "preset $preset, $turn configure: warned"
            grep -i -A4 'warning' "$work/out"
        fi
    done
done

# The same for the cross builds configured by hand as the README shows, the tool chain named on
# the command line each time, relative to the source.
for toolchain in mingw-w64 emscripten; do
    for turn in first again; do
        if ! (cd "$source" && cmake -S . -B "$work/trees/by-hand-$toolchain" \
            -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake") > "$work/out" 2>&1; then
            fail "$toolchain by hand, $turn configure: failed"
            cat "$work/out"
        elif grep -qi 'warning' "$work/out"; then
            fail "$toolchain by hand, $turn configure: warned"
            grep -i -A4 'warning' "$work/out"
        fi
    done
done

if ((failures > 0)); then
    echo "$failures failed"
    exit 1
fi
echo "all passed"
