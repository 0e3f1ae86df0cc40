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
exit $status
