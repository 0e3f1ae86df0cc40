; The Windows installer: per user, without administrator rights. makensis is given
;   -DVERSION=<x.y.z> -DSTAGE=<folder with warrens.exe, readme.txt, licence.txt, kai-licence.txt>
;   -DICON=<the game's warrens.ico> -DOUTFILE=<setup.exe>
Unicode true
; The game is a 64-bit program; so is its installer, which runs where the game can.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Warrens"

Name "Warrens"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Warrens"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Warrens ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Warrens"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Warrens installer"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The Warrens developers, MIT licence"

; The game's own icon on the installer and the uninstaller, and on the last page a choice to
; start the game at once.
!include MUI2.nsh
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Warrens now"
!define MUI_FINISHPAGE_RUN_FUNCTION startGame
!insertmacro MUI_PAGE_LICENSE "${STAGE}/licence.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

; As the Start-menu shortcut starts it.
Function startGame
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\warrens.exe"'
FunctionEnd

Section "Warrens"
    SetOutPath "$INSTDIR"
    File "${STAGE}/warrens.exe"
    File "${STAGE}/readme.txt"
    File "${STAGE}/licence.txt"
    File "${STAGE}/kai-licence.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The game keeps warrens.ini in the folder it starts in and cannot make one of its own: the
    ; shortcut starts it in its own folder, which is the player's to write in and is there
    ; whenever the game is. The settings of an earlier version, kept in the player's roaming
    ; application data, come along; that folder is left as it is.
    IfFileExists "$INSTDIR\warrens.ini" settingsInPlace
    IfFileExists "$APPDATA\Warrens\warrens.ini" 0 settingsInPlace
    CopyFiles /SILENT "$APPDATA\Warrens\warrens.ini" "$INSTDIR\warrens.ini"
settingsInPlace:
    CreateShortCut "$SMPROGRAMS\Warrens.lnk" "$INSTDIR\warrens.exe" "" "$INSTDIR\warrens.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Warrens"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Warrens developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\warrens.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    SectionGetSize 0 $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes what the installer put there, file by file, and nothing else: warrens.ini stays
; wherever the game wrote it, and so does a folder that still holds it.
Section "Uninstall"
    Delete "$SMPROGRAMS\Warrens.lnk"
    Delete "$INSTDIR\warrens.exe"
    Delete "$INSTDIR\readme.txt"
    Delete "$INSTDIR\licence.txt"
    Delete "$INSTDIR\kai-licence.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
