; Grinpad's setup program: a per-user install into %LOCALAPPDATA%\Programs\Grinpad that needs
; no elevation, so that the program itself can start an update. Built by build-setup.sh, which
; defines:
;   VERSION      four numbers joined by dots
;   PUBLISHER    the publisher shown in Apps & Features
;   ABOUT_URL    the product's home page (may be empty)
;   PAYLOAD      folder holding Grinpad.exe and the licence texts to install
;   ICON         the program's icon, also used by the setup and the uninstaller
;   SIDE_PICTURE the 164 x 314 picture at the side of the Finish pages of the setup and the
;                uninstaller (resources/setup-side.bmp, drawn by tools/make_setup_picture.py)
;   OUTFILE      the setup program to write
;   SIGNER       (optional) a command that signs the file named by its argument in place
;
; Switches: "/silent" (the program's update check uses it) or NSIS's own /S install without
; any window; /D=FOLDER picks the folder. The uninstaller takes "/silent" or /S as well, and
; "/removesettings" to remove the user's settings in a silent run. A switch counts only when
; it is a whole word of the command line.
;
; The setup either installs everything or changes nothing: a file that cannot be written
; stops it with a non-zero exit code, the files it had replaced are put back, the Apps &
; Features entry keeps the version that was there, and a Grinpad it had ended runs again.
; It refuses a folder that holds files of ours by name (unins000.exe, the licence texts) but
; no Grinpad of ours. The uninstaller stops, and keeps itself and the entry, when it cannot
; remove a file.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
SetCompressor /SOLID lzma
; No file times in the setup: two builds of the same sources give the same bytes.
SetDateSave off
SetOverwrite on
; A file that cannot be written stops the setup; it is never skipped, not even in a silent run.
AllowSkipFiles off
CRCCheck on

!ifdef SIGNER
  !finalize '"${SIGNER}" "%1"' = 0
  !uninstfinalize '"${SIGNER}" "%1"' = 0
!endif

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include nsDialogs.nsh
!include WinMessages.nsh

!define PRODUCT "Grinpad"
!define EXE "Grinpad.exe"
!define UNINSTALLER "unins000.exe"
!define SHORTCUT "$SMPROGRAMS\Grinpad.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Grinpad"
!define SETTINGS_KEY "Software\Grinpad"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Grinpad"
; The class of Grinpad's main window.
!define FORM_CLASS "GrinpadForm"

!define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
; SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION
!define PROCESS_WAIT_AND_END 0x00101001
!define ENDSESSION_CLOSEAPP 0x1
!define SMTO_ABORTIFHUNG 0x2
!define WAIT_OBJECT_0 0

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An update goes where the program already is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

; Set when a Grinpad from the install folder ran when the setup started, or was ended by it,
; or when a "/silent" run goes over an installed copy (an update, whose program has just
; ended itself): such a run leaves Grinpad running, the new one or, after a failure, the old.
Var WasRunning
; Set once every file the setup is about to replace has been copied aside: from then on a
; failure puts them back.
Var CanRestore
; Whether the install folder was there before the setup ran.
Var FolderExisted
; Set once the install folder has been found to be Grinpad's to install into.
Var FolderChecked
; The uninstaller's "remove my settings" choice and its check box.
Var RemoveSettings
Var RemoveSettingsBox

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_ABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.OptionsPage un.OptionsLeave
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------------------------------------
; Shared by the setup and the uninstaller.

!macro SHARED_FUNCTIONS un
; Stack in: a switch such as "/silent". Stack out: 1 when it is a whole word of the command
; line (in any case; quotes around a word are not part of it), else 0. "/silentX" is not
; "/silent".
Function ${un}HasSwitch
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  ${GetParameters} $1
  StrCpy $2 0   ; position in the command line
  StrCpy $4 ""  ; the word read so far
  StrCpy $5 0   ; 1 inside quotes
  ${Do}
    StrCpy $3 $1 1 $2
    StrCpy $6 0   ; 1 where a word ends
    ${If} $3 == ""
      StrCpy $6 1
    ${ElseIf} $5 == 0
      ${If} $3 == " "
      ${OrIf} $3 == "$\t"
        StrCpy $6 1
      ${EndIf}
    ${EndIf}
    ${If} $6 == 1
      ${If} $4 == $0
        StrCpy $0 1
        ${ExitDo}
      ${ElseIf} $3 == ""
        StrCpy $0 0
        ${ExitDo}
      ${EndIf}
      StrCpy $4 ""
    ${ElseIf} $3 == '"'
      IntOp $5 1 - $5
    ${Else}
      StrCpy $4 "$4$3"
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Reads "/silent" from the command line; NSIS itself knows only /S.
Function ${un}ReadSilentSwitch
  Push "/silent"
  Call ${un}HasSwitch
  Pop $0
  ${If} $0 == 1
    SetSilent silent
  ${EndIf}
FunctionEnd

; Out: $R7 the folder of the Apps & Features entry, without a trailing backslash ("" when
; there is no entry or it names no folder).
Function ${un}EntryFolder
  ReadRegStr $R7 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${Do}
    StrCpy $R6 $R7 1 -1
    ${If} $R6 != "\"
      ${ExitDo}
    ${EndIf}
    StrCpy $R7 $R7 -1
  ${Loop}
FunctionEnd

; Out: $R9 the process id of a Grinpad.exe from $INSTDIR that has a main window (0 if none),
; $R8 that window. Running copies are found by their main window and recognised by their
; executable's path.
Function ${un}FindRunning
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $R8 0
  StrCpy $R9 0
  StrCpy $0 0
  ${Do}
    FindWindow $0 "${FORM_CLASS}" "" "" $0
    ${If} $0 == 0
      ${ExitDo}
    ${EndIf}
    StrCpy $1 0
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1) i'
    System::Call 'kernel32::OpenProcess(i ${PROCESS_QUERY_LIMITED_INFORMATION}, i 0, i r1) p .r2'
    ${If} $2 P<> 0
      StrCpy $3 ""
      System::Call 'kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r3, *i ${NSIS_MAX_STRLEN}) i .r4'
      System::Call 'kernel32::CloseHandle(p r2)'
      ${If} $4 <> 0
      ${AndIf} $3 == "$INSTDIR\${EXE}"
        StrCpy $R9 $1
        StrCpy $R8 $0
        ${ExitDo}
      ${EndIf}
    ${EndIf}
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Ends every running Grinpad from $INSTDIR. Each is asked the way Windows asks programs to end
; for an installer: a session end that closes applications, on which it saves its settings and
; ends without a question. One that does not end in 10 s is terminated.
Function ${un}CloseRunning
  Push $0
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    Call ${un}FindRunning
    ${If} $R9 == 0
    ${OrIf} $2 >= 5
      ${ExitDo}
    ${EndIf}
    IntOp $2 $2 + 1
    DetailPrint "Closing ${PRODUCT} (process $R9)"
    System::Call 'kernel32::OpenProcess(i ${PROCESS_WAIT_AND_END}, i 0, i R9) p .r0'
    System::Call 'user32::SendMessageTimeoutW(p R8, i ${WM_QUERYENDSESSION}, p 0, p ${ENDSESSION_CLOSEAPP}, i ${SMTO_ABORTIFHUNG}, i 5000, *p .r1)'
    System::Call 'user32::SendMessageTimeoutW(p R8, i ${WM_ENDSESSION}, p 1, p ${ENDSESSION_CLOSEAPP}, i ${SMTO_ABORTIFHUNG}, i 5000, *p .r1)'
    ${If} $0 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r0, i 10000) i .r1'
      ${If} $1 <> ${WAIT_OBJECT_0}
        DetailPrint "${PRODUCT} did not end: terminating it"
        System::Call 'kernel32::TerminateProcess(p r0, i 1)'
        System::Call 'kernel32::WaitForSingleObject(p r0, i 5000)'
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r0)'
    ${Else}
      Sleep 500
    ${EndIf}
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro SHARED_FUNCTIONS ""
!insertmacro SHARED_FUNCTIONS "un."

; A program that has just closed its window may still hold its file for a moment: retry.
; Leaves the error flag set when the file is still there after 10 s.
!macro DELETE_WITH_RETRIES path
  Push $0
  StrCpy $0 0
  ${Do}
    ClearErrors
    Delete "${path}"
    ${IfNot} ${FileExists} "${path}"
      ${ExitDo}
    ${EndIf}
    IntOp $0 $0 + 1
    ${If} $0 >= 20
      SetErrors
      ${ExitDo}
    ${EndIf}
    Sleep 500
  ${Loop}
  Pop $0
!macroend

; ---------------------------------------------------------------------------------------------
; Setup

Function .onInit
  SetShellVarContext current
  Call ReadSilentSwitch
  StrCpy $CanRestore 0
  StrCpy $FolderChecked 0
  ; Looked for at once: an update is started by the running program, which ends right after.
  StrCpy $WasRunning 0
  Call FindRunning
  ${If} $R9 != 0
    StrCpy $WasRunning 1
  ${EndIf}
  ; The program starts its update's setup with "/silent" and ends at once, mostly before the
  ; setup gets here: a "/silent" run over an installed copy is such an update and counts as
  ; one that replaced a running copy.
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
; or when the folder holds Grinpad.exe and there is no entry naming another folder.
Function CheckFolder
  StrCpy $R0 ""
  Call EntryFolder
  ${If} $R7 == $INSTDIR
    Return
  ${EndIf}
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
    MessageBox MB_OK|MB_ICONEXCLAMATION "${FOREIGN_FOLDER_TEXT}"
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

Section "${PRODUCT}" SectionProgram
  SectionIn RO

  Call CheckFolder
  ${If} $R0 != ""
    MessageBox MB_OK|MB_ICONSTOP "${FOREIGN_FOLDER_TEXT}" /SD IDOK
    Abort "$INSTDIR holds $R0 of another program"
  ${EndIf}
  StrCpy $FolderChecked 1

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
        MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\${EXE} is in use and cannot be replaced. Close ${PRODUCT}, or the program that uses the file, and run the setup again.$\r$\n$\r$\nNothing was changed." /SD IDOK
        Abort "$INSTDIR\${EXE} is in use"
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
  StrCpy $CanRestore 1

  ; With AllowSkipFiles off a file that cannot be written stops the setup here (a silent run
  ; takes Cancel), and .onInstFailed puts back what was replaced.
  SetOutPath "$INSTDIR"
  File "/oname=${EXE}" "${PAYLOAD}\Grinpad.exe"
  File "/oname=LICENSE-Apache-2.0.txt" "${PAYLOAD}\LICENSE-Apache-2.0.txt"
  File "/oname=NOTICE-emoticons.txt" "${PAYLOAD}\NOTICE-emoticons.txt"
  ClearErrors
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Setup could not write $INSTDIR\${UNINSTALLER}." /SD IDOK
    Abort "Could not write $INSTDIR\${UNINSTALLER}"
  ${EndIf}

  ClearErrors
  CreateShortCut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 SW_SHOWNORMAL "" "Drag emoticons into a chat"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Setup could not write the Start menu shortcut ${SHORTCUT}." /SD IDOK
    Abort "Could not write ${SHORTCUT}"
  ${EndIf}

  ; What the setup installed, rounded up to whole KB; other files in the folder are not ours.
  StrCpy $0 0
  !insertmacro ADD_SIZE "$INSTDIR\${EXE}"
  !insertmacro ADD_SIZE "$INSTDIR\LICENSE-Apache-2.0.txt"
  !insertmacro ADD_SIZE "$INSTDIR\NOTICE-emoticons.txt"
  !insertmacro ADD_SIZE "$INSTDIR\${UNINSTALLER}"
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024

  ; The version comes last: an entry that could not be written whole keeps the version that
  ; was installed.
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
  ${IfNot} ${Errors}
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  ${EndIf}
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Setup could not write the Apps & Features entry." /SD IDOK
    Abort "Could not write the Apps & Features entry"
  ${EndIf}
SectionEnd

Function .onInstSuccess
  ; A silent update that replaced a running copy ends with the new version running.
  ${If} ${Silent}
  ${AndIf} $WasRunning == 1
    Call StartProgram
  ${EndIf}
FunctionEnd

; The setup stopped: what it had replaced is put back, and a Grinpad that ran before runs again.
Function .onInstFailed
  ${If} $CanRestore == 1
    !insertmacro RESTORE "$INSTDIR\${EXE}" "${EXE}"
    !insertmacro RESTORE "$INSTDIR\LICENSE-Apache-2.0.txt" "LICENSE-Apache-2.0.txt"
    !insertmacro RESTORE "$INSTDIR\NOTICE-emoticons.txt" "NOTICE-emoticons.txt"
    !insertmacro RESTORE "$INSTDIR\${UNINSTALLER}" "${UNINSTALLER}"
    !insertmacro RESTORE "${SHORTCUT}" "Grinpad.lnk"
    ${If} $FolderExisted == 0
      SetOutPath "$TEMP"
      RMDir "$INSTDIR"
    ${EndIf}
  ${EndIf}
  ${If} $WasRunning == 1
  ${AndIf} $FolderChecked == 1
  ${AndIf} ${FileExists} "$INSTDIR\${EXE}"
    Call FindRunning
    ${If} $R9 == 0
      Call StartProgram
    ${EndIf}
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------------------------------------
; Uninstaller

Function un.onInit
  SetShellVarContext current
  Call un.ReadSilentSwitch
  Push "/removesettings"
  Call un.HasSwitch
  Pop $RemoveSettings
FunctionEnd

Function un.OptionsPage
  !insertmacro MUI_HEADER_TEXT "Uninstall ${PRODUCT}" "Remove ${PRODUCT} from your computer."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 20u "${PRODUCT} will be removed from the following folder. Click Uninstall to start."
  Pop $0
  ${NSD_CreateText} 0 22u 100% 12u "$INSTDIR"
  Pop $0
  SendMessage $0 ${EM_SETREADONLY} 1 0
  ${NSD_CreateCheckbox} 0 44u 100% 12u "Also remove my ${PRODUCT} settings (window position and options)"
  Pop $RemoveSettingsBox
  ${If} $RemoveSettings == 1
    ${NSD_Check} $RemoveSettingsBox
  ${EndIf}
  GetDlgItem $0 $HWNDPARENT 1
  SendMessage $0 ${WM_SETTEXT} 0 "STR:$(^UninstallBtn)"
  nsDialogs::Show
FunctionEnd

Function un.OptionsLeave
  ${NSD_GetState} $RemoveSettingsBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RemoveSettings 1
  ${Else}
    StrCpy $RemoveSettings 0
  ${EndIf}
FunctionEnd

; Removes a file of the install; one that stays stops the uninstaller, which then keeps itself
; and the Apps & Features entry so that the user can finish later.
!macro REMOVE_OR_STOP path
  !insertmacro DELETE_WITH_RETRIES "${path}"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "${path} could not be removed: it is in use or protected.$\r$\n$\r$\n${PRODUCT} is still installed. Close the program that uses the file and uninstall again." /SD IDOK
    Abort "Could not remove ${path}"
  ${EndIf}
!macroend

Section "Uninstall"
  ; Uninstall Now in the program starts this and closes the program right after.
  Call un.CloseRunning

  ; The Apps & Features entry and the Start menu shortcut belong to this folder's install
  ; unless the entry names another folder (Grinpad was installed there later).
  Call un.EntryFolder
  StrCpy $R5 0
  ${If} $R7 == ""
  ${OrIf} $R7 == $INSTDIR
    StrCpy $R5 1
  ${EndIf}

  ; Only what the setup installed: the folder may have been chosen by the user.
  !insertmacro REMOVE_OR_STOP "$INSTDIR\${EXE}"
  ; What points at the removed program goes with it.
  ${If} $R5 == 1
    Delete "${SHORTCUT}"
  ${EndIf}
  ; A Run value naming the removed program would make Windows try to start it at every logon.
  ; One that names a copy elsewhere is left alone.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 == '"$INSTDIR\${EXE}"'
  ${OrIf} $0 == "$INSTDIR\${EXE}"
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
  !insertmacro REMOVE_OR_STOP "$INSTDIR\LICENSE-Apache-2.0.txt"
  !insertmacro REMOVE_OR_STOP "$INSTDIR\NOTICE-emoticons.txt"
  !insertmacro REMOVE_OR_STOP "$INSTDIR\${UNINSTALLER}"
  ; No process of ours may keep the folder as its current directory.
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"

  ${If} $R5 == 1
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}

  ${If} $RemoveSettings == 1
    DeleteRegKey HKCU "${SETTINGS_KEY}"
  ${EndIf}
SectionEnd
