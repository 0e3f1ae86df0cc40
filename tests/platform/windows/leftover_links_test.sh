#!/usr/bin/env bash
# Under wine a link looks like a plain file, and removing it removes its target. A start must
# clear a leftover of its own and keep a link named as one, even named for its target's very
# bytes, and the target with it; a link to nothing, which wine does not show at all, is left
# alone; a file in a folder closed to the program is written in place.
#   leftover_links_test.sh WINE_RUN PREFIX HELPER
set -euo pipefail
run=("$1" "$2" "$3")
folder=$(mktemp -d)
# Root's rights ignore a folder's mode: an immutable folder is closed to root as well.
close_folder() {
    if [[ $(id -u) == 0 ]]; then chattr +i "$1" 2>/dev/null; else chmod 555 "$1"; fi
}
open_folder() {
    if [[ $(id -u) == 0 ]]; then chattr -i "$1" 2>/dev/null || true; else chmod 755 "$1"; fi
}
trap 'open_folder "$folder/game"; rm -rf "$folder"' EXIT
mkdir "$folder/game" "$folder/other"
echo precious >"$folder/other/precious.txt"
echo "[Settings]" >"$folder/game/warrens.ini"
unwine() { tr -d '\r'; }
# A link named as a leftover of its target's bytes, and one of the shape older versions used.
link=$("${run[@]}" name "$folder/other/precious.txt" | unwine)
ln -s ../other/precious.txt "$folder/game/$link"
ln -s ../other/precious.txt "$folder/game/~warrens.ini.9-9.tmp"
# The player's file named as older versions named theirs, on a volume whose serial is 0.
echo mine >"$folder/game/~warrens.ini.0-3.tmp"
# A leftover of our own, which must go.
echo partial >"$folder/game/made"
leftover=$("${run[@]}" name "$folder/game/made" | unwine)
mv "$folder/game/made" "$folder/game/$leftover"

"${run[@]}" clear "$folder/game/warrens.ini"

status=0
[[ "$(cat "$folder/other/precious.txt")" == precious ]] || { echo "the link's target is gone"; status=1; }
for name in "$link" "~warrens.ini.9-9.tmp" "~warrens.ini.0-3.tmp"; do
    [[ -e "$folder/game/$name" || -L "$folder/game/$name" ]] || { echo "$name is gone"; status=1; }
done
[[ ! -e "$folder/game/$leftover" ]] || { echo "the leftover $leftover stayed"; status=1; }

only_settings() {
    local entry
    for entry in "$folder/game"/* "$folder/game"/.[!.]* "$folder/game"/~*; do
        [[ -e "$entry" || -L "$entry" ]] || continue
        [[ "$(basename "$entry")" == warrens.ini ]] || { echo "$(basename "$entry") left $1"; status=1; }
    done
}

# A link to nothing, as on Linux: neither replaced by a file of defaults nor its target made.
rm -rf "$folder/game"/* "$folder/game"/.[!.]* "$folder/game"/~*
ln -s missing.ini "$folder/game/warrens.ini"
if "${run[@]}" replace "$folder/game/warrens.ini" "[Settings]"; then
    echo "a link to nothing was written"
    status=1
fi
[[ "$(readlink "$folder/game/warrens.ini")" == missing.ini ]] || { echo "the link to nothing is gone"; status=1; }
[[ ! -e "$folder/game/missing.ini" ]] || { echo "the link's target was made"; status=1; }
only_settings "by a write through a link to nothing"

# A folder closed to the program, the file in it open: written in place, nothing left beside.
rm "$folder/game/warrens.ini"
printf '[Settings]\r\nlanguage=0 ; mine, and longer\r\n' >"$folder/game/warrens.ini"
if close_folder "$folder/game"; then
    "${run[@]}" replace "$folder/game/warrens.ini" $'[Settings]\r\nlanguage=1\r\n' ||
        { echo "the file in a closed folder was not written"; status=1; }
    open_folder "$folder/game"
    [[ "$(cat "$folder/game/warrens.ini")" == $'[Settings]\r\nlanguage=1\r' ]] ||
        { echo "the file in a closed folder holds: $(cat -A "$folder/game/warrens.ini")"; status=1; }
    only_settings "by a write in a closed folder"
else
    echo "skipped the closed folder: chattr cannot make a folder immutable here"
fi

# Replacements killed at all moments: the file is always whole, and once the next start has
# cleared up, nothing is left beside it.
rm -rf "$folder/game"/* "$folder/game"/.[!.]* "$folder/game"/~*
for delay in 30 50 70 90 110 130 150 170 190 210; do
    "${run[@]}" killed "$folder/game/warrens.ini" $delay || true
    size=$(stat -c %s "$folder/game/warrens.ini")
    letters=$(tr -d '\n' <"$folder/game/warrens.ini" | tr -s 'ab' | wc -c)
    [[ $size == 524288 && $letters == 1 ]] || { echo "after a kill at $delay ms the file is not whole"; status=1; }
    "${run[@]}" clear "$folder/game/warrens.ini"
    only_settings "after a kill at $delay ms"
done

# Without their server the prefix's programs, and the services wine started for them, wait for
# it for ever: every process of this test's own prefix is ended.
end_orphans_of() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$1"; then
            kill -9 "$pid" 2>/dev/null || true
        fi
    done
}

# The program ended together with the wine server, which is what deletes a file marked for
# deletion: what is left, empty or whole, goes at the next start all the same.
for delay in 1.0 1.3 1.6 2.0 2.5; do
    "${run[@]}" killed "$folder/game/warrens.ini" 4000 small &
    writer=$!
    sleep $delay
    WINEPREFIX=$2 /usr/lib/wine/wineserver -k9 2>/dev/null || true
    end_orphans_of "$2"
    kill -9 $writer 2>/dev/null || true
    wait $writer 2>/dev/null || true
    # Should it have started a server afresh in the meantime.
    WINEPREFIX=$2 /usr/lib/wine/wineserver -k9 2>/dev/null || true
    end_orphans_of "$2"
    size=$(stat -c %s "$folder/game/warrens.ini")
    letters=$(tr -s 'ab' <"$folder/game/warrens.ini" | wc -c)
    [[ $size == 40 && $letters == 1 ]] || { echo "after the wine server ended at $delay s the file is not whole"; status=1; }
    "${run[@]}" clear "$folder/game/warrens.ini"
    only_settings "after the wine server ended at $delay s"
done
exit $status
