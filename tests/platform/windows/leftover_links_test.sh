#!/usr/bin/env bash
# Under wine a link looks like a plain file, and removing it removes its target. A start must
# clear a leftover of its own and keep a link named as one, even named for its target's very
# identity, and the target with it.
#   leftover_links_test.sh WINE_RUN PREFIX HELPER
set -euo pipefail
run=("$1" "$2" "$3")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/game" "$folder/other"
echo precious >"$folder/other/precious.txt"
echo "[Settings]" >"$folder/game/warrens.ini"
unwine() { tr -d '\r'; }
# A link named for its target's identity, and one of the shape older versions used.
link=$("${run[@]}" name "$folder/other/precious.txt" | unwine)
ln -s ../other/precious.txt "$folder/game/$link"
ln -s ../other/precious.txt "$folder/game/~warrens.ini.9-9.tmp"
# A leftover of our own, which must go.
echo partial >"$folder/game/made"
leftover=$("${run[@]}" name "$folder/game/made" | unwine)
mv "$folder/game/made" "$folder/game/$leftover"

"${run[@]}" clear "$folder/game/warrens.ini"

status=0
[[ "$(cat "$folder/other/precious.txt")" == precious ]] || { echo "the link's target is gone"; status=1; }
for name in "$link" "~warrens.ini.9-9.tmp"; do
    [[ -L "$folder/game/$name" ]] || { echo "the link $name is gone"; status=1; }
done
[[ ! -e "$folder/game/$leftover" ]] || { echo "the leftover $leftover stayed"; status=1; }

# Replacements killed at all moments: the file is always whole, and once the next start has
# cleared up, nothing is left beside it (wine's file systems have links, so no provisional name
# can outlive a kill either).
rm -rf "$folder/game"/* "$folder/game"/.[!.]* "$folder/game"/~*
for delay in 30 50 70 90 110 130 150 170 190 210; do
    "${run[@]}" killed "$folder/game/warrens.ini" $delay || true
    size=$(stat -c %s "$folder/game/warrens.ini")
    letters=$(tr -d '\n' <"$folder/game/warrens.ini" | tr -s 'ab' | wc -c)
    [[ $size == 524288 && $letters == 1 ]] || { echo "after a kill at $delay ms the file is not whole"; status=1; }
    "${run[@]}" clear "$folder/game/warrens.ini"
    for entry in "$folder/game"/* "$folder/game"/.[!.]* "$folder/game"/~*; do
        [[ -e "$entry" ]] || continue
        case "$(basename "$entry")" in
        warrens.ini) ;;
        *) echo "$(basename "$entry") left after a kill at $delay ms"; status=1 ;;
        esac
    done
done
exit $status
