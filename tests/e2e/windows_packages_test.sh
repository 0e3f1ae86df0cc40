#!/usr/bin/env bash
# The Windows packages: the zip holds the program, the read-me and the licences in a folder of
# their own, as Windows text; the installer wears the game's icon and, run silently under wine
# in a fresh prefix, puts the game into the player's own programs folder with a Start-menu
# shortcut that starts it in that folder, brings along the settings an earlier version kept in
# the player's application data, and adds an entry among the installed apps; its uninstaller
# removes all of that and leaves the player's settings.
# Each of the three programs (the game, the installer and the uninstaller) says what it is in
# its version information, and the game carries its manifest.
# Usage: windows_packages_test.sh PREFIX_SCRIPT ZIP INSTALLER VERSION
set -euo pipefail
prefixScript=$1
zip=$2
installer=$3
version=$4
resources() { python3 "$(dirname "$0")/pe_resources.py" "$@"; }

root=$(mktemp -d "${TMPDIR:-/tmp}/warrens-packages-XXXXXX")
export WINEPREFIX=$root/prefix TMPDIR=$root/tmp XDG_CACHE_HOME=$root/cache WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir "$TMPDIR"
cleanup() {
    "$prefixScript" remove "$WINEPREFIX" >/dev/null 2>&1 || true
    rm -rf "$root"
}
trap cleanup EXIT

failures=0
check() { # description, command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}
# True when the file has line ends and every one of them is CRLF.
windowsText() {
    grep -q $'\r$' "$1" && ! grep -q $'[^\r]$' "$1" && ! grep -q '^$' "$1"
}
# The shortcut's strings are UTF-16: read without the zero bytes, they are plain text.
shortcutNames() {
    tr -d '\000' <"$1" | grep -a -q -F "$2"
}
# The folder a shortcut starts its program in (the working-directory string of a .lnk file).
shortcutFolder() {
    python3 - "$1" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 20)[0]
at = 76
if flags & 0x1:  # a list of the target's item ids
    at += 2 + struct.unpack_from("<H", data, at)[0]
if flags & 0x2:  # the target's link information
    at += struct.unpack_from("<I", data, at)[0]
wide = flags & 0x80
for present in (flags & 0x4, flags & 0x8, flags & 0x10):  # name, relative path, folder
    if not present:
        continue
    count = struct.unpack_from("<H", data, at)[0]
    size = count * (2 if wide else 1)
    text = data[at + 2:at + 2 + size].decode("utf-16-le" if wide else "latin-1")
    at += 2 + size
print(text.rstrip("\0") if flags & 0x10 else "")
PYTHON
}
# True when every picture of the icon in the program file `from` is also in the file `into`:
# the icon's pictures are PNG files, stored as they are in a program's resources.
sameIcon() {
    python3 - "$1" "$2" <<'PYTHON'
import sys
program, other = (open(name, "rb").read() for name in sys.argv[1:3])
pictures, at = [], program.find(b"\x89PNG\r\n\x1a\n")
while at >= 0:
    end = program.find(b"IEND", at) + 8
    pictures.append(program[at:end])
    at = program.find(b"\x89PNG\r\n\x1a\n", end)
sys.exit(0 if len(pictures) >= 4 and all(picture in other for picture in pictures) else 1)
PYTHON
}

# The zip.
mkdir "$root/zip"
(cd "$root/zip" && cmake -E tar xf "$zip")
folder=$(basename "$zip" -windows.zip)
listing=$(cd "$root/zip" && find . -type f | sort | tr '\n' ' ')
check "the zip holds exactly the program, read-me and licences in $folder/" \
    test "$listing" = "./$folder/kai-licence.txt ./$folder/licence.txt ./$folder/readme.txt ./$folder/warrens.exe "
check "the zip's read-me is Windows text" windowsText "$root/zip/$folder/readme.txt"
check "the zip's licence is Windows text" windowsText "$root/zip/$folder/licence.txt"
check "the licence is the MIT (Expat) licence" grep -q "Permission is hereby granted" \
    "$root/zip/$folder/licence.txt"
check "the Kai face's licence is Windows text" windowsText "$root/zip/$folder/kai-licence.txt"
check "the Kai face's licence is the Arphic Public Licence" grep -q "ARPHIC PUBLIC LICENSE" \
    "$root/zip/$folder/kai-licence.txt"
check "the zip's program is a Windows program" test "$(head -c 2 "$root/zip/$folder/warrens.exe")" = MZ

check "the installer wears the game's icon" sameIcon "$root/zip/$folder/warrens.exe" "$installer"

# What Explorer shows of a program file: `versioned FILE DESCRIPTION`.
versioned() {
    local said
    said=$(resources "$1" version) || return 1
    grep -qx "fixed $version.0 $version.0" <<<"$said" &&
        grep -qx "ProductName=Warrens" <<<"$said" &&
        grep -qx "ProductVersion=$version" <<<"$said" &&
        grep -qx "FileVersion=$version" <<<"$said" &&
        grep -qx "FileDescription=$2" <<<"$said" &&
        grep -qx "LegalCopyright=© [0-9]* The Warrens developers" <<<"$said"
}
check "the game's version information" \
    versioned "$root/zip/$folder/warrens.exe" "Warrens, a keyboard maze game"
check "the installer's version information" versioned "$installer" "Warrens installer"
manifest=$(resources "$root/zip/$folder/warrens.exe" manifest || true)
# One declaration per line, whatever the manifest's own layout.
declares() { tr -d '\n' <<<"$manifest" | sed 's/></>\n</g' | grep -q "$1"; }
check "the game's manifest: aware of each monitor's density" \
    declares '<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>'
check "the game's manifest: aware of the system's density where that is all there is" \
    declares '<dpiAware[^>]*>true</dpiAware>'
check "the game's manifest: made for Windows 10 and 11" \
    declares '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'
check "the game's manifest: the player's own rights" declares 'level="asInvoker"'
check "the game's manifest: its version" declares "<assemblyIdentity[^>]*version=\"$version.0\""

# The installer, silently, as a user without administrator rights would run it, where an earlier
# version kept its settings in the player's roaming application data.
made=$("$prefixScript" create "$WINEPREFIX" 2>&1)
check "making the prefix says nothing" test -z "$made"
# As the read-me runs the game: quiet logging, which also silences Debian's hint that wine32 is
# missing.
said=$(wine cmd /c exit 2>&1)
check "wine says nothing in it" test -z "$said"
windowsPath() { # a folder of the prefix named by a Windows variable, as a Linux path
    winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')" 2>/dev/null
}
local=$(windowsPath LOCALAPPDATA)
roaming=$(windowsPath APPDATA)
installed=$local/Programs/Warrens
shortcut="$roaming/Microsoft/Windows/Start Menu/Programs/Warrens.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Warrens'

earlier='[Settings]\r\nlanguage=1\r\nrandom map=4\r\nbgm=0\r\n'
mkdir -p "$roaming/Warrens"
printf "$earlier" >"$roaming/Warrens/warrens.ini"
wine "$installer" /S
wineserver -w
for file in warrens.exe readme.txt licence.txt kai-licence.txt uninstall.exe; do
    check "installed: $file" test -f "$installed/$file"
done
check "the installed program is the zip's" cmp -s "$installed/warrens.exe" "$root/zip/$folder/warrens.exe"
check "the Start-menu shortcut" test -f "$shortcut"
check "the shortcut starts the installed program" shortcutNames "$shortcut" 'Programs\Warrens\warrens.exe'
folderOfShortcut=$(shortcutFolder "$shortcut")
check "the shortcut starts it in its own folder, there whenever the game is" \
    test "$(winepath -u "$folderOfShortcut" 2>/dev/null)" -ef "$installed"
check "the uninstaller wears the game's icon" sameIcon "$installed/warrens.exe" "$installed/uninstall.exe"
check "the uninstaller's version information" versioned "$installed/uninstall.exe" "Warrens installer"
check "the earlier version's settings came along" \
    cmp -s <(printf "$earlier") "$installed/warrens.ini"
check "and are left where they were" cmp -s <(printf "$earlier") "$roaming/Warrens/warrens.ini"
# Without the application-data folder, the shortcut's folder is still there.
rm -rf "$roaming/Warrens"
check "the shortcut's folder does not depend on the application data" \
    test -d "$(winepath -u "$folderOfShortcut" 2>/dev/null)"
entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r' || true)
check "listed among the installed apps" grep -q 'DisplayName.*REG_SZ.*Warrens' <<<"$entry"
check "with its uninstaller" grep -q 'UninstallString.*REG_SZ.*uninstall.exe' <<<"$entry"

# The player's settings, where the shortcut keeps them, and a folder of the player's own in
# the application data.
printf '[Settings]\nlanguage=1\nrandom map=2\nbgm=1\n' >"$installed/warrens.ini"
mkdir -p "$roaming/Warrens"
cp "$installed/warrens.ini" "$roaming/Warrens/warrens.ini"

# As from the list of installed apps: the uninstaller copies itself away and runs from there.
wine "$installed/uninstall.exe" /S
wineserver -w
for file in warrens.exe readme.txt licence.txt kai-licence.txt uninstall.exe; do
    check "uninstalled: $file" test ! -e "$installed/$file"
done
check "the shortcut is gone" test ! -e "$shortcut"
check "the entry among the installed apps is gone" \
    bash -c "! wine reg query '$key' >/dev/null 2>&1"
check "the settings in application data are kept" \
    grep -q 'random map=2' "$roaming/Warrens/warrens.ini"
check "the settings beside the program are kept" grep -q 'random map=2' "$installed/warrens.ini"
check "nothing else is left in the program's folder" test "$(ls -A "$installed")" = warrens.ini

if [[ $failures -ne 0 ]]; then
    echo "$failures checks failed"
    exit 1
fi
