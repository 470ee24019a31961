; Grinpad's setup program: a per-user install into %LOCALAPPDATA%\Programs\Grinpad that needs
; no elevation, so that the program itself can start an update. Built by build-setup.sh, which
; defines:
;   VERSION      four numbers joined by dots
;   PUBLISHER    the publisher shown in Apps & Features
;   ABOUT_URL    the product's home page (may be empty)
;   PAYLOAD      folder holding Grinpad.exe and the licence texts to install
;   ICON         the program's icon, also used by the setup and the uninstaller
;   OUTFILE      the setup program to write
;   SIGNER       (optional) a command that signs the file named by its argument in place
;
; Switches: "/silent" (the program's update check uses it) or NSIS's own /S install without
; any window; /D=FOLDER picks the folder. The uninstaller takes "/silent" or /S as well, and
; "/removesettings" to remove the user's settings in a silent run.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
SetCompressor /SOLID lzma
; No file times in the setup: two builds of the same sources give the same bytes.
SetDateSave off
SetOverwrite on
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

; Set when a running Grinpad from the install folder was found at the setup's start.
Var WasRunning
; The uninstaller's "remove my settings" choice and its check box.
Var RemoveSettings
Var RemoveSettingsBox

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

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

; Reads "/silent" from the command line; NSIS itself knows only /S.
!macro READ_SILENT_SWITCH
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/silent" $1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
!macroend

; Running copies are found by their main window and recognised by their executable's path.
!macro RUNNING_FUNCTIONS un
; Out: $R9 the process id of a Grinpad.exe from $INSTDIR that has a main window (0 if none),
; $R8 that window.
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
!insertmacro RUNNING_FUNCTIONS ""
!insertmacro RUNNING_FUNCTIONS "un."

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
  !insertmacro READ_SILENT_SWITCH
  ; Looked for at once: an update is started by the running program, which ends right after.
  StrCpy $WasRunning 0
  Call FindRunning
  ${If} $R9 != 0
    StrCpy $WasRunning 1
  ${EndIf}
  ; The program starts its update's setup with "/silent" and ends at once, mostly before the
  ; setup gets here: a "/silent" run over an installed copy is such an update and counts as
  ; one that replaced a running copy.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/silent" $1
  ${IfNot} ${Errors}
  ${AndIf} ${FileExists} "$INSTDIR\${EXE}"
    StrCpy $WasRunning 1
  ${EndIf}
FunctionEnd

Function StartProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\${EXE}"'
FunctionEnd

Section "${PRODUCT}" SectionProgram
  SectionIn RO

  Call FindRunning
  ${If} $R9 != 0
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION "${PRODUCT} is running. Setup will close it before it replaces its files." /SD IDOK IDOK close
    Abort "${PRODUCT} is still running."
  close:
    Call CloseRunning
  ${EndIf}

  ; The old program file stays locked until its process has fully ended.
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
        ${ExitDo}
      ${EndIf}
      Sleep 500
    ${Loop}
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=${EXE}" "${PAYLOAD}\Grinpad.exe"
  File "/oname=LICENSE-Apache-2.0.txt" "${PAYLOAD}\LICENSE-Apache-2.0.txt"
  File "/oname=NOTICE-emoticons.txt" "${PAYLOAD}\NOTICE-emoticons.txt"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortCut "${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 SW_SHOWNORMAL "" "Drag emoticons into a chat"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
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
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInstSuccess
  ; A silent update that replaced a running copy ends with the new version running.
  ${If} ${Silent}
  ${AndIf} $WasRunning == 1
    Call StartProgram
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------------------------------------
; Uninstaller

Function un.onInit
  SetShellVarContext current
  !insertmacro READ_SILENT_SWITCH
  StrCpy $RemoveSettings 0
  ClearErrors
  ${GetOptions} $0 "/removesettings" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveSettings 1
  ${EndIf}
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

Section "Uninstall"
  ; Uninstall Now in the program starts this and closes the program right after.
  Call un.CloseRunning

  ; Only what the setup installed: the folder may have been chosen by the user.
  !insertmacro DELETE_WITH_RETRIES "$INSTDIR\${EXE}"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONEXCLAMATION "Could not remove $INSTDIR\${EXE}. Close ${PRODUCT} and remove it yourself." /SD IDOK
  ${EndIf}
  !insertmacro DELETE_WITH_RETRIES "$INSTDIR\LICENSE-Apache-2.0.txt"
  !insertmacro DELETE_WITH_RETRIES "$INSTDIR\NOTICE-emoticons.txt"
  !insertmacro DELETE_WITH_RETRIES "$INSTDIR\${UNINSTALLER}"
  Delete "${SHORTCUT}"
  ; No process of ours may keep the folder as its current directory.
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"

  ; A Run value naming the removed program would make Windows try to start it at every logon.
  ; One that names a copy elsewhere is left alone.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 == '"$INSTDIR\${EXE}"'
  ${OrIf} $0 == "$INSTDIR\${EXE}"
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}

  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIf} $0 == "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}

  ${If} $RemoveSettings == 1
    DeleteRegKey HKCU "${SETTINGS_KEY}"
  ${EndIf}
SectionEnd
