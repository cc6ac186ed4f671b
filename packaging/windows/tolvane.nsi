; Tolvane's installer for Windows, for the current user alone (no administrator asked). Made by
; scripts/windows/package.sh, which stages the files and passes:
;   VERSION            the program's version (0.1.0)
;   STAGE              the folder of files to install (scripts/windows/stage.sh)
;   FILES_INSTALL      an include file installing each staged file ("File" lines)
;   FILES_UNINSTALL    an include file removing each of them and their folders, deepest first
;   ESTIMATED_SIZE_KB  the staged size, for "Apps"
;   OUTFILE            the installer to write
;   WINDOW             defined when the window (tolvane.exe) is staged: only then are the Start
;                      menu entry and "Resize with Tolvane" in Explorer added.
; /S installs silently into $LOCALAPPDATA\Programs\Tolvane (or /D=FOLDER, last); the uninstaller
; takes /S too. Uninstalling leaves the settings in %APPDATA%\Tolvane.

Unicode true
; The default 32-bit stub would do as well on Windows, but not under a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvane"
!define CLASSES "Software\Classes"
!define FOLDER_VERB "${CLASSES}\Directory\shell\Tolvane"
!define PUBLISHER "The Tolvane developers"

Name "Tolvane"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tolvane"
; A new version goes where the previous one was.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tolvane ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Tolvane"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Tolvane ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${STAGE}\Tolvane.ico"
!define MUI_UNICON "${STAGE}\Tolvane.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_LICENSE "${STAGE}\COPYING.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef WINDOW
    !define MUI_FINISHPAGE_RUN "$INSTDIR\tolvane.exe"
    !insertmacro MUI_PAGE_FINISH
!endif
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the default; the user's language of Windows picks French where it is French.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "French"

; The file managers' action on Linux has the same two names.
LangString RESIZE_VERB ${LANG_ENGLISH} "Resize with Tolvane"
LangString RESIZE_VERB ${LANG_FRENCH} "Redimensionner avec Tolvane"

Section "Tolvane"
    ; A previous install's own uninstaller removes its files first (its list, not ours: a file
    ; the new version no longer has would stay behind otherwise). It waits and keeps itself.
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    ${EndIf}

    !include "${FILES_INSTALL}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tolvane"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tolvane.ico"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

!ifdef WINDOW
    CreateShortcut "$SMPROGRAMS\Tolvane.lnk" "$INSTDIR\tolvane.exe" "" "$INSTDIR\Tolvane.ico"
    ; One folder reaches the window as its one argument, as a file manager passes it on Linux.
    WriteRegStr HKCU "${FOLDER_VERB}" "" "$(RESIZE_VERB)"
    WriteRegStr HKCU "${FOLDER_VERB}" "Icon" "$INSTDIR\Tolvane.ico"
    WriteRegStr HKCU "${FOLDER_VERB}\command" "" '"$INSTDIR\tolvane.exe" "%1"'
!endif
SectionEnd

Section "Uninstall"
    !include "${FILES_UNINSTALL}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ; Made by the first per-user install; left when anything else lies in it.
    RMDir "$LOCALAPPDATA\Programs"

    ; Written by an install that had the window; removing them is harmless otherwise.
    Delete "$SMPROGRAMS\Tolvane.lnk"
    DeleteRegKey HKCU "${FOLDER_VERB}"
    ; The parents were made for the verb when the user had none: they go when nothing else is
    ; in them.
    DeleteRegKey /ifempty HKCU "${CLASSES}\Directory\shell"
    DeleteRegKey /ifempty HKCU "${CLASSES}\Directory"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
SectionEnd
