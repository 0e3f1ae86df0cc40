#!/usr/bin/env bash
# A private wine prefix for running the Windows edition and its tests, made afresh each time:
#   scripts/wine-prefix.sh create DIR   empty DIR, boot a prefix in it, give it the Kai face
#   scripts/wine-prefix.sh create-without-chinese DIR
#                                       the same without the Kai face, and with none of the
#                                       machine's fonts: a system with no face for the Chinese
#                                       texts, as an English Windows without its supplemental
#                                       fonts
#   scripts/wine-prefix.sh remove DIR   stop its wine server and remove DIR
# The Kai face is Debian's AR PL UKai, under the names the game asks GDI for ("KaiTi", "楷体");
# without it a fresh prefix answers every face with "System", which has no Chinese at all.
# Wine also offers the machine's own fonts, through fontconfig: a prefix without Chinese keeps
# a fontconfig configuration of no folders at all in DIR/fonts.conf, which every wine program
# in it must be run with (wine-run.sh does so), leaving wine its own fonts only.
set -euo pipefail

usage() {
    echo "usage: $0 create|create-without-chinese|remove DIR" >&2
    exit 2
}
[[ $# -eq 2 ]] || usage
action=$1
export WINEPREFIX=$2
[[ "$WINEPREFIX" == /* ]] || WINEPREFIX=$PWD/$WINEPREFIX
export WINEDEBUG=-all
# No prompts to download Mono or Gecko: the game needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Wine spells Windows file names in the locale's character set: UTF-8 whatever the caller's.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
font=/usr/share/fonts/truetype/arphic/ukai.ttc

# The wine server keeps its socket in a folder under /tmp named for the prefix's device and
# inode (/tmp/wine-XXXXXX/server-DEV-INODE here, /tmp/.wine-UID/server-DEV-INODE elsewhere).
serverFolders() {
    local device inode name
    read -r device inode < <(stat -c '%d %i' "$WINEPREFIX")
    name=$(printf 'server-%x-%x' "$device" "$inode")
    for folder in /tmp/wine-*/"$name" "/tmp/.wine-$(id -u)/$name"; do
        [[ -d "$folder" && -O "$folder" ]] && echo "$folder"
    done
    return 0
}

stopServer() {
    if [[ -d "$WINEPREFIX" ]]; then
        local folders
        folders=$(serverFolders)
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        for folder in $folders; do
            rm -rf "$folder"
            rmdir "$(dirname "$folder")" 2>/dev/null || true
        done
    fi
}

case $action in
create-without-chinese)
    stopServer
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    export FONTCONFIG_FILE=$WINEPREFIX/fonts.conf
    printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n<cachedir>%s</cachedir>\n</fontconfig>\n' \
        "$WINEPREFIX/fontconfig-cache" >"$FONTCONFIG_FILE"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    ;;
create)
    stopServer
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    # regedit reads UTF-16 files, so the Chinese name survives whatever locale this runs in.
    reg=$WINEPREFIX/font-substitutes.reg
    key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n"KaiTi"="AR PL UKai CN"\r\n"楷体"="AR PL UKai CN"\r\n' \
        "$key" | iconv -f UTF-8 -t UTF-16 >"$reg"
    wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
    rm -f "$reg"
    # The fonts are read when the server starts: the next program finds the face.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    ;;
remove)
    stopServer
    rm -rf "$WINEPREFIX"
    ;;
*)
    usage
    ;;
esac
