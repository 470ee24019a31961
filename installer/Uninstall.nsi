; Grinpad's uninstaller, unins000.exe in the install folder: what Apps & Features, winget, the
; program's Uninstall Now button and scripts start. Built by build-setup.sh before the setup,
; which installs it; the defines are the setup's (VERSION, PUBLISHER, ICON, SIDE_PICTURE, OUTFILE,
; SIGNER).
;
; It runs where it is, in the folder it removes, and returns when the uninstall is done, with
; its result as the exit code: 0 when Grinpad is gone, non-zero when it stopped. (An NSIS
; uninstaller made by WriteUninstaller copies itself to the temporary folder, starts the copy
; and returns at once; this one is an ordinary NSIS program for that reason.) Its own file,
; which a running program cannot delete, and with it the folder, go a moment after it has
; ended, by a command prompt it leaves waiting for that end.
;
; Switches: "/silent" or /S without any window; "/removesettings" removes the user's settings
; in a silent run. A switch counts only when it is a whole word of the command line.
;
; Nothing is removed unless everything can be: each file of the install is first moved aside,
; and when one cannot be (another program holds it), those moved are put back and the
; uninstaller stops with Grinpad installed as it was. The Run value, the Start menu shortcut
; and the Apps & Features entry go last.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
SetCompressor /SOLID lzma
SetDateSave off
CRCCheck on

!ifdef SIGNER
  !finalize '"${SIGNER}" "%1"' = 0
!endif

!include MUI2.nsh
!include nsDialogs.nsh
!include "${__FILEDIR__}/Shared.nsh"

Name "${PRODUCT}"
Caption "${PRODUCT} Uninstall"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Uninstall"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

; The "remove my settings" choice and its check box.
Var RemoveSettings
Var RemoveSettingsBox

!define MUI_ICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Are you sure you want to quit ${PRODUCT} Uninstall?"

Page custom OptionsPage OptionsLeave
!define MUI_PAGE_HEADER_TEXT "Uninstalling"
!define MUI_PAGE_HEADER_SUBTEXT "Please wait while ${PRODUCT} is being uninstalled."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Uninstallation Complete"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Uninstall was completed successfully."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Uninstallation Aborted"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "Uninstall was not completed successfully."
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Completing ${PRODUCT} Uninstall"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} has been uninstalled from your computer.$\r$\n$\r$\nClick Finish to close this wizard."
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
  ; The install it removes is the folder it is in.
  StrCpy $INSTDIR $EXEDIR
  Call ReadSilentSwitch
  Push "/removesettings"
  Call HasSwitch
  Pop $RemoveSettings
FunctionEnd

Function OptionsPage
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
  SendMessage $0 ${WM_SETTEXT} 0 "STR:Uninstall"
  nsDialogs::Show
FunctionEnd

Function OptionsLeave
  ${NSD_GetState} $RemoveSettingsBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RemoveSettings 1
  ${Else}
    StrCpy $RemoveSettings 0
  ${EndIf}
FunctionEnd

; The files of the install, each moved aside (renamed in its folder) before anything is
; removed. A program that has just closed its window may still hold its file for a moment: a
; move is tried again for up to 10 s.
!define ASIDE "~uninstalling"

; Moves $INSTDIR\name aside; when it cannot be moved, puts back what was moved before it
; (the names in $R3, "|" after each) and stops: Grinpad stays installed as it was.
!macro MOVE_ASIDE_OR_STOP name
  ${If} ${FileExists} "$INSTDIR\${name}"
    StrCpy $0 0
    ${Do}
      ClearErrors
      Rename "$INSTDIR\${name}" "$INSTDIR\${name}${ASIDE}"
      ${IfNot} ${Errors}
        StrCpy $R3 "$R3${name}|"
        ${ExitDo}
      ${EndIf}
      IntOp $0 $0 + 1
      ${If} $0 >= 20
        Call PutBack
        MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\${name} could not be removed: it is in use or protected.$\r$\n$\r$\n${PRODUCT} is still installed. Close the program that uses the file and uninstall again." /SD IDOK
        SetErrorLevel 2
        Abort "Could not remove $INSTDIR\${name}"
      ${EndIf}
      Sleep 500
    ${Loop}
  ${EndIf}
!macroend

; Puts back every file named in $R3 ("name|name|...").
Function PutBack
  ${Do}
    ${If} $R3 == ""
      ${ExitDo}
    ${EndIf}
    ; The first name, up to "|".
    StrCpy $1 0
    ${Do}
      StrCpy $2 $R3 1 $1
      ${If} $2 == "|"
      ${OrIf} $2 == ""
        ${ExitDo}
      ${EndIf}
      IntOp $1 $1 + 1
    ${Loop}
    StrCpy $2 $R3 $1
    IntOp $1 $1 + 1
    StrCpy $R3 $R3 "" $1
    Rename "$INSTDIR\$2${ASIDE}" "$INSTDIR\$2"
  ${Loop}
FunctionEnd

; Once this program has ended, its own file goes, and then the folder when nothing of the
; user's is left in it: a command prompt, hidden, whose input is a pipe that this program holds
; open, waits for the pipe to end (the end of this program), then deletes, trying for a few
; seconds while the system lets go of the file.
Function RemoveSelfAfterEnd
  System::Call 'kernel32::CreatePipe(*p .r1, *p .r2, p 0, i 0) i .r0'
  ${If} $0 == 0
    Return
  ${EndIf}
  ; The reading end goes to the prompt; the writing end stays here, not handed down.
  System::Call 'kernel32::SetHandleInformation(p r1, i 1, i 1)'
  ; STARTUPINFOW (104 bytes): cb, dwFlags = STARTF_USESTDHANDLES at 60, hStdInput at 80.
  System::Alloc 104
  Pop $3
  System::Call '*$3(i 104)'
  IntOp $4 $3 + 60
  System::Call '*$4(i 0x100)'
  IntOp $4 $3 + 80
  System::Call '*$4(p r1)'
  System::Alloc 24
  Pop $5
  StrCpy $6 '"$SYSDIR\cmd.exe" /d /q /c set /p _= & (for /l %i in (1,1,10) do del /f /q "$INSTDIR\${UNINSTALLER}" 2>nul & rmdir "$INSTDIR" 2>nul & ping -n 2 127.0.0.1 >nul)'
  ; CREATE_NO_WINDOW; the prompt works in the temporary folder, never in the one it removes.
  System::Call 'kernel32::CreateProcessW(p 0, w r6, p 0, p 0, i 1, i 0x08000000, p 0, w "$TEMP", p r3, p r5) i .r0'
  ${If} $0 != 0
    System::Call '*$5(p .r7, p .r8)'
    System::Call 'kernel32::CloseHandle(p r7)'
    System::Call 'kernel32::CloseHandle(p r8)'
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p r1)'
  System::Free $3
  System::Free $5
FunctionEnd

Section "Remove"
  ; Uninstall Now in the program starts this and closes the program right after.
  Call CloseRunning

  ; The Apps & Features entry and the Start menu shortcut belong to this folder's install
  ; unless the entry names another folder (Grinpad was installed there later).
  Call EntryFolder
  StrCpy $R5 0
  ${If} $R7 == ""
  ${OrIf} $R7 == $INSTDIR
    StrCpy $R5 1
  ${EndIf}

  ; Only what the setup installed: the folder may have been chosen by the user. All of it is
  ; moved aside first; nothing is removed while any of it cannot be.
  StrCpy $R3 ""
  !insertmacro MOVE_ASIDE_OR_STOP "${EXE}"
  !insertmacro MOVE_ASIDE_OR_STOP "LICENSE-Apache-2.0.txt"
  !insertmacro MOVE_ASIDE_OR_STOP "NOTICE-emoticons.txt"
  Delete "$INSTDIR\${EXE}${ASIDE}"
  Delete "$INSTDIR\LICENSE-Apache-2.0.txt${ASIDE}"
  Delete "$INSTDIR\NOTICE-emoticons.txt${ASIDE}"

  ; What points at the removed program goes last. A Run value naming the removed program would
  ; make Windows try to start it at every logon; one that names a copy elsewhere is left alone.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 == '"$INSTDIR\${EXE}"'
  ${OrIf} $0 == "$INSTDIR\${EXE}"
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
  ${If} $R5 == 1
    Delete "${SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}

  ${If} $RemoveSettings == 1
    DeleteRegKey HKCU "${SETTINGS_KEY}"
  ${EndIf}

  ; No process of ours may keep the folder as its current directory.
  SetOutPath "$TEMP"
  Call RemoveSelfAfterEnd
SectionEnd
