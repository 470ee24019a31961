; What the setup (Grinpad.nsi) and the uninstaller (Uninstall.nsi) share: names, switches, the
; Apps & Features entry's folder, and finding and ending a running Grinpad.

!include FileFunc.nsh
!include LogicLib.nsh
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

; Stack in: a switch such as "/silent". Stack out: 1 when it is a whole word of the command
; line (in any case; quotes around a word are not part of it), else 0. "/silentX" is not
; "/silent".
Function HasSwitch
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
Function ReadSilentSwitch
  Push "/silent"
  Call HasSwitch
  Pop $0
  ${If} $0 == 1
    SetSilent silent
  ${EndIf}
FunctionEnd

; Stack in: a folder. Stack out: the folder without the backslashes at its end.
Function TrimFolder
  Exch $0
  Push $1
  ${Do}
    StrCpy $1 $0 1 -1
    ${If} $1 != "\"
      ${ExitDo}
    ${EndIf}
    StrCpy $0 $0 -1
  ${Loop}
  Pop $1
  Exch $0
FunctionEnd

; Out: $R7 the folder of the Apps & Features entry, without a trailing backslash ("" when
; there is no entry or it names no folder).
Function EntryFolder
  ReadRegStr $R7 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  Push $R7
  Call TrimFolder
  Pop $R7
FunctionEnd

; Out: $R9 the process id of a Grinpad.exe from $INSTDIR that has a main window (0 if none),
; $R8 that window. Running copies are found by their main window and recognised by their
; executable's path.
Function FindRunning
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
Function CloseRunning
  Push $0
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    Call FindRunning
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
