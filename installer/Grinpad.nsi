; Grinpad's setup program: a per-user install into %LOCALAPPDATA%\Programs\Grinpad that needs
; no elevation, so that the program itself can start an update. Built by build-setup.sh, which
; defines:
;   VERSION      four numbers joined by dots
;   PUBLISHER    the publisher shown in Apps & Features
;   ABOUT_URL    the product's home page (may be empty)
;   PAYLOAD      folder holding Grinpad.exe, unins000.exe (made from Uninstall.nsi) and the
;                licence texts to install
;   ICON         the program's icon, also used by the setup and the uninstaller
;   SIDE_PICTURE the 164 x 314 picture at the side of the Finish pages of the setup and of the
;                uninstaller (Uninstall.nsi) (resources/setup-side.bmp, drawn by
;                tools/make_setup_picture.py)
;   OUTFILE      the setup program to write
;   SIGNER       (optional) a command that signs the file named by its argument in place
;
; Switches: "/silent" (the program's update check uses it) or NSIS's own /S install without
; any window; /D=FOLDER picks the folder, as the last switch. A /D= that names no folder to
; install into (a relative path, the root of a drive) is refused with a non-zero exit code.
; A switch counts only when it is a whole word of the command line.
;
; The program's update starts the setup with "/silent /D=" and the folder of the running copy,
; which ends itself right after: when that folder holds an install of ours, the update goes
; there; when it holds a copy of Grinpad.exe alone (a downloads folder), the setup spreads
; nothing there and installs where a first install goes. Either way it starts the installed
; Grinpad at the end. An update of an install that the Apps & Features entry does not name
; leaves the entry and the Start menu shortcut with the install they name.
;
; The setup either installs everything or changes nothing: a file that cannot be written
; stops it with a non-zero exit code, and at once (before anything is said) the files it had
; replaced are put back, the Apps & Features entry (written last) is put back whole, and a
; Grinpad it had ended runs again. It refuses a folder that holds files of ours by name
; (unins000.exe, the licence texts) but no Grinpad of ours.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
SetCompressor /SOLID lzma
; No file times in the setup: two builds of the same sources give the same bytes.
SetDateSave off
SetOverwrite on
; A file that cannot be unpacked stops the setup; it is never skipped, not even in a silent run.
AllowSkipFiles off
CRCCheck on

!ifdef SIGNER
  !finalize '"${SIGNER}" "%1"' = 0
!endif

!include MUI2.nsh
!include "${__FILEDIR__}/Shared.nsh"

; Where the setup keeps the Apps & Features entry as it was while it writes the new one: a
; volatile key (gone at the next logon at the latest), removed when the setup is done.
!define ENTRY_BACKUP_KEY "Software\Grinpad Setup (entry as it was)"
!define REG_OPTION_VOLATILE 1
!define KEY_READ 0x20019
!define KEY_ALL_ACCESS 0xF003F
; HKEY_CURRENT_USER as the system's functions take it: a handle, sign-extended.
!define HKCU_HANDLE 0xFFFFFFFF80000001

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An update goes where the program already is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

; Set when a Grinpad from the install folder ran when the setup started, or was ended by it,
; or when a "/silent" run goes over an installed copy or is told the folder of a running copy
; (an update, whose program has just ended itself): such a run leaves Grinpad running, the new
; one or, after a failure, the one that ran.
Var WasRunning
; The folder the command line's /D= names, as given ("" without one).
Var FolderGiven
; The copy that asked for the update when it is no install of ours (a Grinpad.exe alone in a
; downloads folder, say): the update installs elsewhere, and after a failure this copy runs again.
Var AskingCopy
; Set once every file the setup is about to replace has been copied aside: from then on a
; failure puts them back.
Var CanRestore
; Whether the install folder was there before the setup ran.
Var FolderExisted
; Set once the install folder has been found to be Grinpad's to install into.
Var FolderChecked
; Whether the Apps & Features entry and the Start menu shortcut are this install's to write.
Var OwnsEntry
; Set while the entry is being written: a failure then puts it back as it was.
Var EntryWriting
; Whether there was an entry before, now kept in ENTRY_BACKUP_KEY.
Var EntryBackedUp
; Set once the rollback has run: it runs once, as soon as the setup fails.
Var RolledBack

!define MUI_ICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_ABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

; Stack in: a folder. Stack out: 1 when it holds an install of Grinpad: the Apps & Features
; entry names it, or it holds all that the setup installs (the program, the uninstaller and
; both licence texts). A folder with a Grinpad.exe alone is a copy, not an install.
Function IsInstallFolder
  Exch $0
  Push $R7
  Call EntryFolder
  ${If} $R7 != ""
  ${AndIf} $R7 == $0
    StrCpy $0 1
  ${ElseIf} ${FileExists} "$0\${EXE}"
  ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
  ${AndIf} ${FileExists} "$0\LICENSE-Apache-2.0.txt"
  ${AndIf} ${FileExists} "$0\NOTICE-emoticons.txt"
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $R7
  Exch $0
FunctionEnd

; Out: $FolderGiven, the folder that the command line's /D= names ("" without one). NSIS reads
; /D= itself, but silently ignores one it cannot use; the setup refuses it instead: a relative
; path or the root of a drive ends the setup with exit code 2, before anything is changed.
Function ReadFolderSwitch
  Push $0
  Push $1
  Push $2
  Push $3
  Push $R0
  Push $R1
  Push $R2
  StrCpy $FolderGiven ""
  StrCpy $R2 0   ; 1 once a /D= is found
  System::Call 'kernel32::GetCommandLineW() t .r0'
  ; NSIS takes /D= only as the last switch, and the rest of the line as the folder.
  StrLen $1 $0
  ${Do}
    IntOp $1 $1 - 1
    ${If} $1 < 0
      ${ExitDo}
    ${EndIf}
    StrCpy $2 $0 4 $1
    ${If} $2 S== " /D="
      IntOp $1 $1 + 4
      StrCpy $FolderGiven $0 "" $1
      StrCpy $R2 1
      ${ExitDo}
    ${EndIf}
  ${Loop}
  ${If} $R2 == 1
    Push $FolderGiven
    Call TrimFolder
    Pop $2
    StrCpy $3 0   ; 1 for a folder that can be installed into
    StrCpy $1 $2 1 1
    ${If} $1 == ":"
      ; "X:\folder": a drive letter, a backslash and a folder, not the drive itself.
      StrCpy $1 $2 1 2
      StrLen $0 $2
      ${If} $1 == "\"
      ${AndIf} $0 > 3
        StrCpy $3 1
      ${EndIf}
    ${Else}
      ; "\\server\share\folder": two backslashes, then at least two more between names.
      StrCpy $1 $2 2
      ${If} $1 == "\\"
        StrCpy $0 0
        StrLen $1 $2
        ${For} $R0 2 $1
          StrCpy $R1 $2 1 $R0
          ${If} $R1 == "\"
            IntOp $0 $0 + 1
          ${EndIf}
        ${Next}
        ${If} $0 >= 2
          StrCpy $3 1
        ${EndIf}
      ${EndIf}
    ${EndIf}
    ${If} $3 == 0
      MessageBox MB_OK|MB_ICONSTOP "/D=$FolderGiven names no folder that ${PRODUCT} can be installed in.$\r$\n$\r$\nGive a whole path to a folder, such as /D=$LOCALAPPDATA\Programs\${PRODUCT}." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $FolderGiven $2
  ${EndIf}
  Pop $R2
  Pop $R1
  Pop $R0
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Out: $INSTDIR where an install goes without /D=: the Apps & Features entry's folder, or the
; default.
Function FirstInstallFolder
  Call EntryFolder
  ${If} $R7 != ""
    StrCpy $INSTDIR $R7
  ${Else}
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
  ${EndIf}
FunctionEnd

Function .onInit
  SetShellVarContext current
  Call ReadSilentSwitch
  StrCpy $CanRestore 0
  StrCpy $FolderChecked 0
  StrCpy $OwnsEntry 1
  StrCpy $EntryWriting 0
  StrCpy $EntryBackedUp 0
  StrCpy $RolledBack 0
  StrCpy $AskingCopy ""
  Call ReadFolderSwitch
  StrCpy $WasRunning 0
  ; The program starts its update's setup with "/silent" and the folder of the running copy,
  ; and ends at once, mostly before the setup gets here: such a run counts as one that
  ; replaced a running copy, and the copy that asked is updated where it is when it is an
  ; install of ours. A copy on its own (a folder with a Grinpad.exe and no file that the setup
  ; would write) is left as it is, and the update installs where a first install goes; that
  ; copy runs again when the update fails. A folder with files of another program by our
  ; names is refused below, as always.
  ${If} ${Silent}
  ${AndIf} $FolderGiven != ""
  ${AndIf} ${FileExists} "$FolderGiven\${EXE}"
    StrCpy $WasRunning 1
    Push $FolderGiven
    Call IsInstallFolder
    Pop $0
    ${If} $0 == 0
    ${AndIfNot} ${FileExists} "$FolderGiven\${UNINSTALLER}"
    ${AndIfNot} ${FileExists} "$FolderGiven\LICENSE-Apache-2.0.txt"
    ${AndIfNot} ${FileExists} "$FolderGiven\NOTICE-emoticons.txt"
      StrCpy $AskingCopy "$FolderGiven\${EXE}"
      Call FirstInstallFolder
    ${EndIf}
  ${EndIf}
  ; Looked for at once: an update is started by the running program, which ends right after.
  Call FindRunning
  ${If} $R9 != 0
    StrCpy $WasRunning 1
  ${EndIf}
  ; A "/silent" run over an installed copy is such an update too.
  Push "/silent"
  Call HasSwitch
  Pop $0
  ${If} $0 == 1
  ${AndIf} ${FileExists} "$INSTDIR\${EXE}"
    StrCpy $WasRunning 1
  ${EndIf}
FunctionEnd

Function StartProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\${EXE}"'
FunctionEnd

; Out: $R0 "" when the setup may install into $INSTDIR, else the name of a file there that
; would be replaced but belongs to another program. The files the setup writes besides
; Grinpad.exe have common names (unins000.exe, LICENSE-*.txt): they are ours to replace only
; where our Grinpad is installed, that is when the Apps & Features entry names this folder,
; when the folder holds all that the setup installs, or when it holds Grinpad.exe and there is
; no entry naming another folder.
Function CheckFolder
  StrCpy $R0 ""
  Push $INSTDIR
  Call IsInstallFolder
  Pop $0
  ${If} $0 == 1
    Return
  ${EndIf}
  Call EntryFolder
  ${If} $R7 == ""
  ${AndIf} ${FileExists} "$INSTDIR\${EXE}"
    Return
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    StrCpy $R0 "${UNINSTALLER}"
  ${ElseIf} ${FileExists} "$INSTDIR\LICENSE-Apache-2.0.txt"
    StrCpy $R0 "LICENSE-Apache-2.0.txt"
  ${ElseIf} ${FileExists} "$INSTDIR\NOTICE-emoticons.txt"
    StrCpy $R0 "NOTICE-emoticons.txt"
  ${EndIf}
FunctionEnd

!define FOREIGN_FOLDER_TEXT "$INSTDIR already holds $R0 of another program. Installing ${PRODUCT} there would replace it, and uninstalling ${PRODUCT} would remove it.$\r$\n$\r$\nChoose another folder."

Function DirectoryLeave
  Call CheckFolder
  ${If} $R0 != ""
    MessageBox MB_OK|MB_ICONSTOP "${FOREIGN_FOLDER_TEXT}"
    Abort
  ${EndIf}
FunctionEnd

; Copies aside, into the setup's own temporary folder, a file the setup is about to replace.
!macro BACKUP path name
  ${If} ${FileExists} "${path}"
    StrCpy $1 "${path}"
    StrCpy $2 "$PLUGINSDIR\backup\${name}"
    System::Call 'kernel32::CopyFileW(w r1, w r2, i 0) i .r0'
    ${If} $0 == 0
      MessageBox MB_OK|MB_ICONSTOP "Setup could not read ${path}. Nothing was changed." /SD IDOK
      Abort "Could not read ${path}"
    ${EndIf}
  ${EndIf}
!macroend

; Puts back what BACKUP copied aside, or removes the file when there was none before.
!macro RESTORE path name
  StrCpy $1 "$PLUGINSDIR\backup\${name}"
  StrCpy $2 "${path}"
  ${If} ${FileExists} $1
    System::Call 'kernel32::CopyFileW(w r1, w r2, i 0) i .r0'
  ${Else}
    Delete $2
  ${EndIf}
!macroend

; The setup cannot go on: everything is put back at once, a Grinpad that ran runs again, and
; only then is the user told, so that a setup ended at its message or its last page leaves
; nothing half done.
!macro FAIL text
  Call Rollback
  MessageBox MB_OK|MB_ICONSTOP "${text}$\r$\n$\r$\nNothing was changed." /SD IDOK
  Abort "${text}"
!macroend

; Puts a file of the payload, unpacked before, in its place; one that cannot be written (in
; use or protected) stops the setup.
!macro PLACE name
  StrCpy $1 "$PLUGINSDIR\payload\${name}"
  StrCpy $2 "$INSTDIR\${name}"
  System::Call 'kernel32::CopyFileW(w r1, w r2, i 0) i .r0'
  ${If} $0 == 0
    !insertmacro FAIL "Setup could not write $INSTDIR\${name}: it is in use or protected."
  ${EndIf}
!macroend

; Adds the size of a file, in bytes, to $0.
!macro ADD_SIZE path
  ClearErrors
  FileOpen $1 "${path}" r
  ${IfNot} ${Errors}
    FileSeek $1 0 END $2
    FileClose $1
    IntOp $0 $0 + $2
  ${EndIf}
!macroend

; Copies the key named by $R1 into a new key named by $R2 (under HKEY_CURRENT_USER; volatile
; when $R3 is 1). Out: $R4 0 when it was copied whole.
Function CopyKey
  Push $0
  Push $1
  Push $2
  StrCpy $R4 1
  System::Call 'advapi32::RegOpenKeyExW(p ${HKCU_HANDLE}, w R1, i 0, i ${KEY_READ}, *p .r1) i .r0'
  ${If} $0 == 0
    IntOp $2 $R3 * ${REG_OPTION_VOLATILE}
    System::Call 'advapi32::RegCreateKeyExW(p ${HKCU_HANDLE}, w R2, i 0, p 0, i r2, i ${KEY_ALL_ACCESS}, p 0, *p .r2, p 0) i .r0'
    ${If} $0 == 0
      System::Call 'advapi32::RegCopyTreeW(p r1, p 0, p r2) i .R4'
      System::Call 'advapi32::RegCloseKey(p r2)'
    ${EndIf}
    System::Call 'advapi32::RegCloseKey(p r1)'
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Puts the Apps & Features entry back as it was before the setup wrote it: all of it, or none
; when there was none.
Function RestoreEntry
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${If} $EntryBackedUp == 1
    StrCpy $R1 "${ENTRY_BACKUP_KEY}"
    StrCpy $R2 "${UNINSTALL_KEY}"
    StrCpy $R3 0
    Call CopyKey
  ${EndIf}
  DeleteRegKey HKCU "${ENTRY_BACKUP_KEY}"
  StrCpy $EntryWriting 0
FunctionEnd

; Writes the Apps & Features entry, the setup's last step; $0 holds the installed size in KB.
; The entry as it was is kept first; a write that fails puts it back whole.
Function WriteEntry
  Push $0
  DeleteRegKey HKCU "${ENTRY_BACKUP_KEY}"
  StrCpy $EntryBackedUp 0
  ClearErrors
  EnumRegValue $1 HKCU "${UNINSTALL_KEY}" 0
  ${IfNot} ${Errors}
    StrCpy $R1 "${UNINSTALL_KEY}"
    StrCpy $R2 "${ENTRY_BACKUP_KEY}"
    StrCpy $R3 1
    Call CopyKey
    ${If} $R4 != 0
      Pop $0
      !insertmacro FAIL "Setup could not keep a copy of the Apps & Features entry (error $R4)."
    ${EndIf}
    StrCpy $EntryBackedUp 1
  ${EndIf}
  Pop $0
  StrCpy $EntryWriting 1
  ClearErrors
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  !if "${ABOUT_URL}" != ""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${ABOUT_URL}"
  !endif
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  ${If} ${Errors}
    !insertmacro FAIL "Setup could not write the Apps & Features entry."
  ${EndIf}
  StrCpy $EntryWriting 0
  DeleteRegKey HKCU "${ENTRY_BACKUP_KEY}"
FunctionEnd

; Everything the setup changed goes back, once: the files it replaced or added, the shortcut,
; the folder it made, the entry; then a Grinpad that ran before runs again (the copy that
; asked for the update, when it asked from a folder of its own).
Function Rollback
  ${If} $RolledBack == 1
    Return
  ${EndIf}
  StrCpy $RolledBack 1
  ${If} $CanRestore == 1
    !insertmacro RESTORE "$INSTDIR\${EXE}" "${EXE}"
    !insertmacro RESTORE "$INSTDIR\LICENSE-Apache-2.0.txt" "LICENSE-Apache-2.0.txt"
    !insertmacro RESTORE "$INSTDIR\NOTICE-emoticons.txt" "NOTICE-emoticons.txt"
    !insertmacro RESTORE "$INSTDIR\${UNINSTALLER}" "${UNINSTALLER}"
    ${If} $OwnsEntry == 1
      !insertmacro RESTORE "${SHORTCUT}" "Grinpad.lnk"
    ${EndIf}
    ${If} $FolderExisted == 0
      SetOutPath "$TEMP"
      RMDir "$INSTDIR"
    ${EndIf}
  ${EndIf}
  ${If} $EntryWriting == 1
    Call RestoreEntry
  ${EndIf}
  ${If} $WasRunning == 1
    ${If} $AskingCopy != ""
      ${If} ${FileExists} $AskingCopy
        Exec '"$AskingCopy"'
      ${EndIf}
    ${ElseIf} $FolderChecked == 1
    ${AndIf} ${FileExists} "$INSTDIR\${EXE}"
      Call FindRunning
      ${If} $R9 == 0
        Call StartProgram
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" SectionProgram
  SectionIn RO

  Call CheckFolder
  ${If} $R0 != ""
    MessageBox MB_OK|MB_ICONSTOP "${FOREIGN_FOLDER_TEXT}" /SD IDOK
    Abort "$INSTDIR holds $R0 of another program"
  ${EndIf}
  StrCpy $FolderChecked 1
  ; The entry and the shortcut are this install's, unless it updates an install of ours in a
  ; folder the entry does not name: they stay with the install they name.
  Call EntryFolder
  ${If} $R7 != ""
  ${AndIf} $R7 != $INSTDIR
    Push $INSTDIR
    Call IsInstallFolder
    Pop $0
    ${If} $0 == 1
      StrCpy $OwnsEntry 0
    ${EndIf}
  ${EndIf}

  Call FindRunning
  ${If} $R9 != 0
    StrCpy $WasRunning 1
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION "${PRODUCT} is running. Setup will close it before it replaces its files." /SD IDOK IDOK close
    Abort "${PRODUCT} is still running."
  close:
    Call CloseRunning
  ${EndIf}

  ; The old program file stays locked until its process has fully ended. One that is still
  ; locked after 10 s (a copy that was not found or would not end, or another program holding
  ; the file) stops the setup before anything is changed.
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    StrCpy $0 0
    ${Do}
      ClearErrors
      FileOpen $1 "$INSTDIR\${EXE}" a
      ${IfNot} ${Errors}
        FileClose $1
        ${ExitDo}
      ${EndIf}
      IntOp $0 $0 + 1
      ${If} $0 >= 20
        !insertmacro FAIL "$INSTDIR\${EXE} is in use and cannot be replaced. Close ${PRODUCT}, or the program that uses the file, and run the setup again."
      ${EndIf}
      Sleep 500
    ${Loop}
  ${EndIf}

  ; Everything the setup replaces is copied aside first, so that a failure can put it back.
  InitPluginsDir
  CreateDirectory "$PLUGINSDIR\backup"
  StrCpy $FolderExisted 0
  ${If} ${FileExists} "$INSTDIR\*.*"
    StrCpy $FolderExisted 1
  ${EndIf}
  !insertmacro BACKUP "$INSTDIR\${EXE}" "${EXE}"
  !insertmacro BACKUP "$INSTDIR\LICENSE-Apache-2.0.txt" "LICENSE-Apache-2.0.txt"
  !insertmacro BACKUP "$INSTDIR\NOTICE-emoticons.txt" "NOTICE-emoticons.txt"
  !insertmacro BACKUP "$INSTDIR\${UNINSTALLER}" "${UNINSTALLER}"
  !insertmacro BACKUP "${SHORTCUT}" "Grinpad.lnk"

  ; The files are unpacked where nothing stops them, then put in place one by one: a file that
  ; cannot be written stops the setup at once, with everything put back.
  SetOutPath "$PLUGINSDIR\payload"
  File "/oname=${EXE}" "${PAYLOAD}\Grinpad.exe"
  File "/oname=LICENSE-Apache-2.0.txt" "${PAYLOAD}\LICENSE-Apache-2.0.txt"
  File "/oname=NOTICE-emoticons.txt" "${PAYLOAD}\NOTICE-emoticons.txt"
  File "/oname=${UNINSTALLER}" "${PAYLOAD}\unins000.exe"
  StrCpy $CanRestore 1
  SetOutPath "$INSTDIR"
  !insertmacro PLACE "${EXE}"
  !insertmacro PLACE "LICENSE-Apache-2.0.txt"
  !insertmacro PLACE "NOTICE-emoticons.txt"
  !insertmacro PLACE "${UNINSTALLER}"

  ${If} $OwnsEntry == 1
    ClearErrors
    CreateShortCut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 SW_SHOWNORMAL "" "Drag emoticons into a chat"
    ${If} ${Errors}
      !insertmacro FAIL "Setup could not write the Start menu shortcut ${SHORTCUT}."
    ${EndIf}
  ${EndIf}

  ; What the setup installed, rounded up to whole KB; other files in the folder are not ours.
  StrCpy $0 0
  !insertmacro ADD_SIZE "$INSTDIR\${EXE}"
  !insertmacro ADD_SIZE "$INSTDIR\LICENSE-Apache-2.0.txt"
  !insertmacro ADD_SIZE "$INSTDIR\NOTICE-emoticons.txt"
  !insertmacro ADD_SIZE "$INSTDIR\${UNINSTALLER}"
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024

  ; The entry comes last: it says what is installed only once all of it is.
  ${If} $OwnsEntry == 1
    Call WriteEntry
  ${EndIf}
SectionEnd

Function .onInstSuccess
  ; A silent update that replaced a running copy ends with the new version running.
  ${If} ${Silent}
  ${AndIf} $WasRunning == 1
    Call StartProgram
  ${EndIf}
FunctionEnd

; The setup stopped where the FAIL above did not see it (a file that could not be unpacked):
; the same rollback.
Function .onInstFailed
  Call Rollback
FunctionEnd
