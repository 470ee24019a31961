#!/usr/bin/env bash
# The setup and the uninstaller, end to end under Wine:
#  1. "/silent" installs without any window: the program, the uninstaller, the Start menu
#     shortcut and the Apps & Features entry.
#  2. The installed program starts and shows the version of its own resource.
#  3. The next version's setup, run with "/silent" over the running copy, closes it, replaces
#     it and starts the new version; the settings stay.
#  4. Uninstall Now in the program runs unins000.exe, which removes the files, the folder, the
#     shortcut, the entry and the Run value, and keeps the settings.
#  5. Installed again with NSIS's own /S and uninstalled with the settings box ticked: the
#     settings go too.
#  6. An interactive install offers to start Grinpad on its last page; a silent uninstall
#     closes the running program (which saves its settings) and removes it.
#  7. A silent uninstall with /removesettings removes the settings too.
#   installer_e2e.sh WINE_RUN BUILD_DIR SETUP EXE VERSION NEXT_SETUP NEXT_EXE NEXT_VERSION WININFO CLICK
set -euo pipefail
WINE_RUN=$1
BUILD_DIR=$2
SETUP=$3
EXE=$4
VERSION=$5
NEXT_SETUP=$6
NEXT_EXE=$7
NEXT_VERSION=$8
WININFO=$9
CLICK=${10}
. "$(dirname "$0")/lib.sh"
e2e_session
e2e_display

UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Grinpad'
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

fail() { echo "FAIL: $*" >&2; exit 1; }
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # A program the setup started is no child of this script.
    "$WINE_RUN" taskkill /f /im Grinpad.exe >/dev/null 2>&1 || true
}
trap cleanup EXIT
# The programs this test starts get no handle of the test's own output: a Wine process that
# outlives them (the desktop's explorer) could otherwise keep it open after the test ends.

# Text of a registry value, or failure when it does not exist.
reg_value() {
    "$WINE_RUN" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        awk -v n="$2" '$1 == n { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; found = 1 } END { exit !found }'
}
reg_key_exists() { "$WINE_RUN" reg query "$1" >/dev/null 2>&1; }
windows_path() { "$WINE_RUN" cmd /c "echo $1" | tr -d '\r'; }
unix_path() { "$WINE_RUN" winepath -u "$1" | tr -d '\r'; }
# Visible top-level windows, captions only.
visible_windows() { "$WINE_RUN" "$WININFO" "" 2>/dev/null | tr -d '\r' | awk '$2 == 1 { $1 = $2 = $3 = $4 = $5 = $6 = $7 = $8 = $9 = ""; print }' | sort; }
wait_gone() {
    for _ in $(seq 1 150); do [ -e "$1" ] || return 0; sleep 0.2; done
    return 1
}
wait_no_window() {
    for _ in $(seq 1 150); do "$WINE_RUN" "$WININFO" "$1" >/dev/null 2>&1 || return 0; sleep 0.2; done
    return 1
}
click() { "$WINE_RUN" "$CLICK" "$1" "$2" || fail "could not click $2 in $1"; }

win_dir="$(windows_path '%LOCALAPPDATA%')\\Programs\\Grinpad"
dir=$(unix_path "$win_dir")
shortcut="$(unix_path "$(windows_path '%APPDATA%')")/Microsoft/Windows/Start Menu/Programs/Grinpad.lnk"
[ -n "$dir" ] && [ "$dir" != / ] || fail "no install folder: $win_dir"

# A clean start.
rm -rf "$dir" "$shortcut"
"$WINE_RUN" reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1 || true
"$WINE_RUN" reg delete "$RUN_KEY" /v Grinpad /f >/dev/null 2>&1 || true
e2e_reset_settings

# --- 1. Silent install -------------------------------------------------------------------
before=$(visible_windows)
"$WINE_RUN" "$SETUP" /silent </dev/null >/dev/null 2>&1 &
setup_pid=$!
pids+=("$setup_pid")
seen=""
started=$SECONDS
while kill -0 "$setup_pid" 2>/dev/null; do
    [ $((SECONDS - started)) -lt 120 ] || fail "the silent setup did not end; windows seen: $seen"
    now=$(visible_windows)
    new=$(comm -13 <(echo "$before") <(echo "$now") || true)
    [ -z "$new" ] || seen+="$new"$'\n'
    sleep 0.2
done
wait "$setup_pid" || fail "the silent setup failed ($?)"
[ -z "$seen" ] || fail "the silent setup showed windows: $seen"
cmp -s "$EXE" "$dir/Grinpad.exe" || fail "Grinpad.exe was not installed in $dir"
[ -f "$dir/unins000.exe" ] || fail "no unins000.exe in $dir"
[ -f "$dir/NOTICE-emoticons.txt" ] && [ -f "$dir/LICENSE-Apache-2.0.txt" ] || fail "the licence texts were not installed"
[ -f "$shortcut" ] || fail "no Start menu shortcut at $shortcut"
strings -a -el "$shortcut" | grep -qiF 'Grinpad\Grinpad.exe' || strings -a "$shortcut" | grep -qiF 'Grinpad\Grinpad.exe' ||
    fail "the shortcut does not name the installed program"
check_entry() {
    local want_version=$1 v
    [ "$(reg_value "$UNINSTALL_KEY" DisplayName)" = Grinpad ] || fail "Apps & Features: no display name"
    [ "$(reg_value "$UNINSTALL_KEY" DisplayVersion)" = "$want_version" ] || fail "Apps & Features: version is not $want_version"
    [ -n "$(reg_value "$UNINSTALL_KEY" Publisher)" ] || fail "Apps & Features: no publisher"
    [ "$(reg_value "$UNINSTALL_KEY" DisplayIcon)" = "$win_dir\\Grinpad.exe,0" ] || fail "Apps & Features: wrong icon"
    [ "$(reg_value "$UNINSTALL_KEY" UninstallString)" = "\"$win_dir\\unins000.exe\"" ] || fail "Apps & Features: wrong uninstall command"
    v=$(reg_value "$UNINSTALL_KEY" EstimatedSize) || fail "Apps & Features: no estimated size"
    local bytes
    bytes=$(cat "$dir"/* | wc -c)
    [ $((v)) -ge $((bytes / 1024 - 4)) ] && [ $((v)) -le $((bytes / 1024 + 4)) ] ||
        fail "Apps & Features: estimated size $((v)) KB, but the folder holds $((bytes / 1024)) KB"
}
check_entry "$VERSION"
reg_value "$RUN_KEY" Grinpad >/dev/null && fail "the setup wrote a Run value"
echo "silent install: no window; files, shortcut and Apps & Features entry in place"

# --- 2. The installed program reports its version ----------------------------------------
e2e_set_options AutoUpdate=0 StartIconized=0 AutoRun=1 HideOnMinimize=1
"$WINE_RUN" "$dir/Grinpad.exe" </dev/null >/dev/null 2>&1 &
first_pid=$!
pids+=("$first_pid")
line=$(e2e_wait_window "Grinpad $VERSION 64 bit" visible) || fail "the installed program shows no window titled with $VERSION"
run=$(reg_value "$RUN_KEY" Grinpad) || fail "the program wrote no Run value"
[ "$run" = "\"$win_dir\\Grinpad.exe\"" ] || fail "unexpected Run value $run"
echo "installed program runs as version $VERSION"

# --- 3. A silent update over the running copy --------------------------------------------
"$WINE_RUN" reg add 'HKCU\Software\Grinpad\Options' /v SnapToGrid /t REG_DWORD /d 0 /f >/dev/null 2>&1
timeout 120 "$WINE_RUN" "$NEXT_SETUP" /silent </dev/null >/dev/null 2>&1 || fail "the update's setup failed ($?)"
for _ in $(seq 1 100); do kill -0 "$first_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$first_pid" 2>/dev/null && fail "the running copy was not closed"
cmp -s "$NEXT_EXE" "$dir/Grinpad.exe" || fail "Grinpad.exe was not replaced by $NEXT_VERSION"
e2e_wait_window "Grinpad $NEXT_VERSION 64 bit" >/dev/null || fail "the setup did not start the new version"
"$WINE_RUN" "$WININFO" "Grinpad $VERSION " >/dev/null 2>&1 && fail "the old version still has a window"
"$WINE_RUN" "$WININFO" "Confirm" >/dev/null 2>&1 && fail "closing the old copy asked a question"
check_entry "$NEXT_VERSION"
[ "$(reg_value 'HKCU\Software\Grinpad\Options' AutoRun)" = 0x1 ] || fail "the update lost the settings"
echo "silent update over a running copy: replaced, new version $NEXT_VERSION started"

# --- 4. Uninstall Now --------------------------------------------------------------------
e2e_wait_window "Grinpad $NEXT_VERSION 64 bit" visible >/dev/null || fail "the new version's window is not shown"
click "Grinpad $NEXT_VERSION 64 bit" "Uninstall Now"
e2e_wait_window Confirm visible >/dev/null || fail "Uninstall Now asked no question"
click Confirm "#6"
e2e_wait_window "Grinpad Uninstall" visible >/dev/null || fail "the uninstaller did not start"
wait_no_window "Grinpad $NEXT_VERSION" || fail "the program did not close after starting the uninstaller"
click "Grinpad Uninstall" "#1"
wait_gone "$dir" || fail "the uninstaller left $dir: $(ls "$dir")"
click "Grinpad Uninstall" "#1"
wait_no_window "Grinpad Uninstall" || fail "the uninstaller did not finish"
[ -e "$shortcut" ] && fail "the shortcut is still there"
reg_key_exists "$UNINSTALL_KEY" && fail "the Apps & Features entry is still there"
reg_value "$RUN_KEY" Grinpad >/dev/null && fail "the Run value is still there"
[ "$(reg_value 'HKCU\Software\Grinpad\Options' AutoRun)" = 0x1 ] || fail "the uninstaller removed the settings"
echo "Uninstall Now: files, folder, shortcut, entry and Run value removed; settings kept"

# --- 5. Removing the settings too ----------------------------------------------------------
timeout 120 "$WINE_RUN" "$SETUP" /S </dev/null >/dev/null 2>&1 || fail "the setup with /S failed ($?)"
cmp -s "$EXE" "$dir/Grinpad.exe" || fail "/S did not install"
"$WINE_RUN" "$dir/unins000.exe" </dev/null >/dev/null 2>&1 &
pids+=($!)
e2e_wait_window "Grinpad Uninstall" visible >/dev/null || fail "the uninstaller did not start"
click "Grinpad Uninstall" "Also remove my Grinpad settings (window position and options)"
click "Grinpad Uninstall" "#1"
wait_gone "$dir" || fail "the uninstaller left $dir"
click "Grinpad Uninstall" "#1"
wait_no_window "Grinpad Uninstall" || fail "the uninstaller did not finish"
reg_key_exists 'HKCU\Software\Grinpad' && fail "the settings were kept although the box was ticked"
reg_key_exists "$UNINSTALL_KEY" && fail "the Apps & Features entry is still there"
echo "uninstall with the settings box ticked: settings removed"

# --- 6. Interactive install, then a silent uninstall of the running program -----------------
"$WINE_RUN" "$SETUP" </dev/null >/dev/null 2>&1 &
pids+=($!)
e2e_wait_window "Grinpad Setup" visible >/dev/null || fail "the interactive setup shows no window"
click "Grinpad Setup" "#1"
offered=0
for _ in $(seq 1 150); do
    if "$WINE_RUN" "$CLICK" "Grinpad Setup" "Start Grinpad" >/dev/null 2>&1; then offered=1; break; fi
    sleep 0.2
done
[ "$offered" = 1 ] || fail "the setup's last page does not offer to start Grinpad"
click "Grinpad Setup" "#1"
e2e_wait_window "Grinpad $VERSION 64 bit" visible >/dev/null || fail "Grinpad was not started from the setup's last page"
cmp -s "$EXE" "$dir/Grinpad.exe" || fail "the interactive setup did not install"
timeout 60 "$WINE_RUN" "$dir/unins000.exe" /S </dev/null >/dev/null 2>&1 || fail "the silent uninstaller failed ($?)"
wait_gone "$dir" || fail "the silent uninstaller left $dir"
wait_no_window "Grinpad $VERSION" || fail "the silent uninstaller did not close the running program"
reg_key_exists 'HKCU\Software\Grinpad\MainForm' || fail "the closed program did not save its settings"
reg_key_exists "$UNINSTALL_KEY" && fail "the Apps & Features entry is still there"
echo "interactive install offers to start Grinpad; a silent uninstall closes it first"

# --- 7. A silent uninstall that removes the settings ------------------------------------------
timeout 120 "$WINE_RUN" "$SETUP" /S </dev/null >/dev/null 2>&1 || fail "the setup with /S failed ($?)"
cmp -s "$EXE" "$dir/Grinpad.exe" || fail "/S did not install"
reg_key_exists 'HKCU\Software\Grinpad' || fail "no settings before the uninstall: nothing to show"
timeout 60 "$WINE_RUN" "$dir/unins000.exe" /S /removesettings </dev/null >/dev/null 2>&1 ||
    fail "the silent uninstaller with /removesettings failed ($?)"
wait_gone "$dir" || fail "the silent uninstaller with /removesettings left $dir"
reg_key_exists 'HKCU\Software\Grinpad' && fail "/removesettings kept the settings"
echo "silent uninstall with /removesettings: settings removed"
echo "installer: 7 passed, 0 failed"
