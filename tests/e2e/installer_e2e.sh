#!/usr/bin/env bash
# The setup and the uninstaller, end to end under Wine:
#  1. A folder that holds an uninstaller or a licence text of another program and no Grinpad
#     of ours is refused: the setup fails and changes nothing. So is a /D= that names no
#     folder to install into (a relative path, a drive's root): a non-zero exit code, nothing
#     installed anywhere.
#  2. "/silent" installs without any window: the program, the uninstaller, the Start menu
#     shortcut and the Apps & Features entry, whose size counts only what the setup installed
#     (a file of the user's in the folder is left out, and left alone).
#  3. The installed program starts and shows the version of its own resource.
#  4. Updates that cannot finish (a table): the program file or a licence text held open by
#     another program, a running copy the setup does not find. Each fails with a non-zero exit
#     code, leaves the installed version, its files and its entry as they were, and the copy
#     that ran before runs again. Run interactively, such an update puts everything back and
#     starts the copy that ran at once, before it says why and before its last page is closed.
#  5. The next version's setup, run with "/silent" over the running copy, closes it, replaces
#     it and starts the new version; the settings stay.
#  6. Uninstall Now in the program runs unins000.exe; while another program holds Grinpad.exe
#     the uninstaller says which file it could not remove and stops with Grinpad still
#     installed: its files, entry, shortcut and Run value stay. So does a silent uninstall that
#     finds a later file held (a licence text): it ends with a non-zero exit code and has
#     removed nothing.
#  7. Grinpad installed in a second folder takes over the entry and the shortcut; uninstalling
#     the first folder then removes that folder's files and Run value but keeps the second
#     install's entry and shortcut. A silent uninstall returns only when it is done (the files
#     are gone when it returns, with exit code 0; its own file and the folder a moment later).
#     The second is uninstalled with the settings box ticked: the settings go too.
#  8. An interactive install (started with "/silentX", which is no "/silent") offers to start
#     Grinpad on its last page; a silent uninstall with "/removesettingsX" closes the running
#     program (which saves its settings), removes it and keeps the settings.
#  9. A silent uninstall with /removesettings removes the settings too.
#   installer_e2e.sh WINE_RUN BUILD_DIR SETUP EXE VERSION NEXT_SETUP NEXT_EXE NEXT_VERSION WINTOOL PROBE
set -euo pipefail
WINE_RUN=$1
BUILD_DIR=$2
SETUP=$3
EXE=$4
VERSION=$5
NEXT_SETUP=$6
NEXT_EXE=$7
NEXT_VERSION=$8
WINTOOL=$9
PROBE=${10}
. "$(dirname "$0")/lib.sh"
e2e_session
e2e_display

UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Grinpad'
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
work=$(mktemp -d "$BUILD_DIR/installer-e2e.XXXXXX")
mkdir -p "$BUILD_DIR/artifacts"

fail() {
    echo "FAIL: $*" >&2
    echo "windows: $("$WINE_RUN" "$WINTOOL" info "" 2>/dev/null | tr -d '\r' | awk '$2 == 1' | tr '\n' '|')" >&2
    mkdir -p "$BUILD_DIR/artifacts"
    import -window root "$BUILD_DIR/artifacts/installer-failure.png" 2>/dev/null || true
    exit 1
}
pids=()
holder=
cleanup() {
    for p in "${pids[@]}" $holder; do kill "$p" 2>/dev/null || true; done
    # A program the setup started is no child of this script.
    "$WINE_RUN" taskkill /f /im Grinpad.exe >/dev/null 2>&1 || true
    rm -rf "$work" "${dir:-}" "${other_dir:-}" "${foreign_dir:-}"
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
visible_windows() { "$WINE_RUN" "$WINTOOL" info "" 2>/dev/null | tr -d '\r' | awk '$2 == 1 { $1 = $2 = $3 = $4 = $5 = $6 = $7 = $8 = $9 = ""; print }' | sort; }
wait_gone() {
    for _ in $(seq 1 150); do [ -e "$1" ] || return 0; sleep 0.2; done
    return 1
}
wait_no_window() { "$WINE_RUN" "$WINTOOL" wait "$1" gone 60 >/dev/null 2>&1; }
click() { "$WINE_RUN" "$WINTOOL" clickcontrol "$1" "$2" || fail "could not click $2 in $1"; }
# Every file under a folder with its checksum, to tell whether anything in it changed.
folder_state() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }
# The shortcut's target, as far as the test needs it: whether the link names FOLDER\Grinpad.exe.
shortcut_names() {
    strings -a -el "$shortcut" | grep -qiF "$1\\Grinpad.exe" || strings -a "$shortcut" | grep -qiF "$1\\Grinpad.exe"
}
# Holds a file open the way a virus scanner may (reading, no share for writing) until
# release_file; prints nothing, fails when the file could not be opened.
hold_file() {
    "$WINE_RUN" "$PROBE" hold "$1" 600 </dev/null >"$work/hold.log" 2>&1 &
    holder=$!
    for _ in $(seq 1 150); do
        grep -q holding "$work/hold.log" 2>/dev/null && return 0
        kill -0 "$holder" 2>/dev/null || break
        sleep 0.2
    done
    fail "could not hold $1 open: $(cat "$work/hold.log")"
}
release_file() {
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    holder=
}
# Runs a setup and waits for it; prints its exit code.
run_setup() {
    local rc=0
    timeout 180 "$WINE_RUN" "$@" </dev/null >/dev/null 2>&1 || rc=$?
    echo "$rc"
}

win_dir="$(windows_path '%LOCALAPPDATA%')\\Programs\\Grinpad"
dir=$(unix_path "$win_dir")
shortcut="$(unix_path "$(windows_path '%APPDATA%')")/Microsoft/Windows/Start Menu/Programs/Grinpad.lnk"
[ -n "$dir" ] && [ "$dir" != / ] || fail "no install folder: $win_dir"
other_win='C:\GrinpadOther'
other_dir=$(unix_path "$other_win")
foreign_win='C:\Tools'
foreign_dir=$(unix_path "$foreign_win")

# A clean start.
rm -rf "$dir" "$shortcut" "$other_dir" "$foreign_dir"
"$WINE_RUN" reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1 || true
"$WINE_RUN" reg delete "$RUN_KEY" /v Grinpad /f >/dev/null 2>&1 || true
e2e_reset_settings

# A value of a key's listing (reg query KEY, as read once), or failure when it is not there.
value_in() {
    awk -v n="$2" '$1 == n { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; found = 1 } END { exit !found }' <<<"$1"
}
# The Linux folder of the two install folders the test uses, without asking Wine each time.
unix_dir() {
    case $1 in
    "$win_dir") echo "$dir" ;;
    "$other_win") echo "$other_dir" ;;
    *) unix_path "$1" ;;
    esac
}
check_entry() {
    local want_version=$1 want_win_dir=$2 want_dir entry v bytes
    want_dir=$(unix_dir "$want_win_dir")
    # The whole entry, read once.
    entry=$("$WINE_RUN" reg query "$UNINSTALL_KEY" 2>/dev/null | tr -d '\r') || entry=
    [ "$(value_in "$entry" DisplayName)" = Grinpad ] || fail "Apps & Features: no display name"
    [ "$(value_in "$entry" DisplayVersion)" = "$want_version" ] ||
        fail "Apps & Features: version $(value_in "$entry" DisplayVersion), not $want_version"
    [ -n "$(value_in "$entry" Publisher)" ] || fail "Apps & Features: no publisher"
    [ "$(value_in "$entry" InstallLocation)" = "$want_win_dir" ] || fail "Apps & Features: wrong folder"
    [ "$(value_in "$entry" DisplayIcon)" = "$want_win_dir\\Grinpad.exe,0" ] || fail "Apps & Features: wrong icon"
    [ "$(value_in "$entry" UninstallString)" = "\"$want_win_dir\\unins000.exe\"" ] || fail "Apps & Features: wrong uninstall command"
    v=$(value_in "$entry" EstimatedSize) || fail "Apps & Features: no estimated size"
    bytes=$(cat "$want_dir/Grinpad.exe" "$want_dir/unins000.exe" "$want_dir/LICENSE-Apache-2.0.txt" "$want_dir/NOTICE-emoticons.txt" | wc -c)
    [ $((v)) -ge $((bytes / 1024)) ] && [ $((v)) -le $((bytes / 1024 + 1)) ] ||
        fail "Apps & Features: estimated size $((v)) KB, but the setup installed $((bytes / 1024)) KB"
}

# --- 1. A folder with another program's files ----------------------------------------------
# Two cases: the folder without a Grinpad.exe, here before anything is installed; with one,
# while the entry names another folder, after the install below.
# The Start menu shortcut's bytes, or "none".
shortcut_state() { if [ -e "$shortcut" ]; then sha256sum <"$shortcut"; else echo none; fi; }
# The Apps & Features entry, all its values, or "none".
entry_state() { "$WINE_RUN" reg query "$UNINSTALL_KEY" 2>/dev/null | tr -d '\r' || echo none; }
# Runs the setup into the other program's folder and checks that nothing changed: the folder,
# the shortcut and the Apps & Features entry.
refuse_case() {
    local case=$1 before_files before_link before_entry rc
    before_files=$(folder_state "$foreign_dir")
    before_link=$(shortcut_state)
    before_entry=$(entry_state)
    rc=$(run_setup "$SETUP" /silent "/D=$foreign_win")
    [ "$rc" != 0 ] || fail "$case: the setup reported success"
    [ "$rc" != 124 ] || fail "$case: the setup did not end"
    [ "$(folder_state "$foreign_dir")" = "$before_files" ] || fail "$case: the setup changed $foreign_win: $(ls "$foreign_dir")"
    [ "$(shortcut_state)" = "$before_link" ] || fail "$case: the setup changed the shortcut"
    [ "$(entry_state)" = "$before_entry" ] || fail "$case: the setup changed the Apps & Features entry"
    echo "refused: $case (exit code $rc)"
}
mkdir -p "$foreign_dir"
printf 'the uninstaller of another program\n' >"$foreign_dir/unins000.exe"
printf 'the licence of another program\n' >"$foreign_dir/LICENSE-Apache-2.0.txt"
refuse_case "another program's unins000.exe and licence, no Grinpad.exe"

# A /D= that names no folder to install into (relative, a drive, a share itself): NSIS would
# ignore it and install elsewhere.
for given in 'Grinpad' 'Programs\Grinpad' 'C:\' 'C:' '\\srv\share'; do
    rc=$(run_setup "$SETUP" /S "/D=$given")
    [ "$rc" != 0 ] || fail "/D=$given: the setup reported success"
    [ "$rc" != 124 ] || fail "/D=$given: the setup did not end"
    [ ! -e "$dir" ] || fail "/D=$given: installed into $dir all the same"
    reg_key_exists "$UNINSTALL_KEY" && fail "/D=$given: an Apps & Features entry was written"
    [ -e "$shortcut" ] && fail "/D=$given: a shortcut was written"
    echo "refused: /D=$given (exit code $rc)"
done

# --- 2. Silent install -------------------------------------------------------------------
# A file of the user's in the folder: not counted, not touched.
mkdir -p "$dir"
head -c 307200 /dev/urandom >"$dir/My notes.dat"
cp "$dir/My notes.dat" "$work/notes.dat"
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
shortcut_names "$win_dir" || fail "the shortcut does not name the installed program"
check_entry "$VERSION" "$win_dir"
cmp -s "$dir/My notes.dat" "$work/notes.dat" || fail "the setup changed the user's file"
reg_value "$RUN_KEY" Grinpad >/dev/null && fail "the setup wrote a Run value"
echo "silent install: no window; files, shortcut and Apps & Features entry in place; size of what it installed"

# The other program's folder, now that Grinpad is installed elsewhere: a Grinpad.exe there
# does not make it ours while the entry names another folder.
cp "$EXE" "$foreign_dir/Grinpad.exe"
refuse_case "another program's unins000.exe beside a Grinpad.exe, the entry naming another folder"

# --- 3. The installed program reports its version ----------------------------------------
e2e_set_options AutoUpdate=0 StartIconized=0 AutoRun=1 HideOnMinimize=1
"$WINE_RUN" "$dir/Grinpad.exe" </dev/null >/dev/null 2>&1 &
first_pid=$!
pids+=("$first_pid")
e2e_wait_window "Grinpad $VERSION 64 bit" visible >/dev/null || fail "the installed program shows no window titled with $VERSION"
run=$(reg_value "$RUN_KEY" Grinpad) || fail "the program wrote no Run value"
[ "$run" = "\"$win_dir\\Grinpad.exe\"" ] || fail "unexpected Run value $run"
echo "installed program runs as version $VERSION"

# --- 4. Updates that cannot finish ----------------------------------------------------------
# Cases: name; the file another program holds (empty: none); the folder the running copy was
# started from, as its path is written. Started through Wine's Z: drive (as through a subst or
# network drive on Windows) the copy is not recognised as the installed one, so the setup does
# not end it, and its program file stays locked.
z_win="Z:$(tr / '\\' <<<"$dir")"
running_from=$win_dir
installed_state=$(folder_state "$dir")
while IFS=';' read -r case held from <&3; do
    [ -n "$case" ] || continue
    if [ "$running_from" != "$from" ]; then
        "$WINE_RUN" taskkill /f /im Grinpad.exe >/dev/null 2>&1 || true
        wait_no_window "Grinpad $VERSION" || fail "$case: the running copy did not end"
        "$WINE_RUN" "$from\\Grinpad.exe" </dev/null >/dev/null 2>&1 &
        pids+=($!)
        running_from=$from
    fi
    e2e_wait_window "Grinpad $VERSION 64 bit" visible >/dev/null || fail "$case: $VERSION is not running before the update"
    [ -z "$held" ] || hold_file "$win_dir\\$held"
    rc=$(run_setup "$NEXT_SETUP" /silent)
    release_file
    [ "$rc" != 0 ] || fail "$case: the setup reported success"
    [ "$rc" != 124 ] || fail "$case: the setup did not end"
    [ "$(folder_state "$dir")" = "$installed_state" ] || fail "$case: the installed files changed: $(cd "$dir" && sha256sum ./*)"
    check_entry "$VERSION" "$win_dir"
    shortcut_names "$win_dir" || fail "$case: the shortcut changed"
    e2e_wait_window "Grinpad $VERSION 64 bit" visible >/dev/null || fail "$case: the copy that ran before does not run again"
    "$WINE_RUN" "$WINTOOL" info "Grinpad $NEXT_VERSION " >/dev/null 2>&1 && fail "$case: $NEXT_VERSION runs"
    echo "update that cannot finish: $case: exit code $rc; $VERSION kept, its entry too, and running"
done 3<<EOF
the running copy not found (started through another drive);;$z_win
Grinpad.exe held by another program;Grinpad.exe;$win_dir
a licence text held by another program;LICENSE-Apache-2.0.txt;$win_dir
EOF

# An interactive update that cannot finish: at the moment it says why, everything is back as it
# was and the copy that ran before runs again, not only once its last page is closed.
e2e_wait_window "Grinpad $VERSION 64 bit" visible >/dev/null || fail "interactive: $VERSION is not running before the update"
hold_file "$win_dir\\LICENSE-Apache-2.0.txt"
"$WINE_RUN" "$NEXT_SETUP" </dev/null >/dev/null 2>&1 &
pids+=($!)
e2e_wait_window "Grinpad Setup" visible >/dev/null || fail "interactive: the setup shows no window"
click "Grinpad Setup" "#1"
# The setup's message that holds TEXT, printed once it is there (up to a minute).
setup_message() {
    local text
    for _ in $(seq 1 300); do
        text=$("$WINE_RUN" "$PROBE" message "Grinpad Setup" 2>/dev/null | tr -d '\r') && grep -qF "$1" <<<"$text" &&
            { echo "$text"; return 0; }
        sleep 0.2
    done
    return 1
}
setup_message "is running" >/dev/null || fail "interactive: the setup did not say that Grinpad runs"
"$WINE_RUN" "$PROBE" answer "Grinpad Setup" || fail "interactive: could not answer the setup"
text=$(setup_message "could not write") || fail "interactive: the setup did not say why it stopped"
grep -qF "$win_dir\\LICENSE-Apache-2.0.txt" <<<"$text" || fail "interactive: the message names another file: $text"
[ "$(folder_state "$dir")" = "$installed_state" ] || fail "interactive: while the setup says why, the folder is half updated: $(cd "$dir" && sha256sum ./*)"
check_entry "$VERSION" "$win_dir"
e2e_wait_window "Grinpad $VERSION 64 bit" visible >/dev/null || fail "interactive: while the setup says why, $VERSION does not run again"
"$WINE_RUN" "$PROBE" answer "Grinpad Setup" || fail "interactive: could not answer the setup's message"
release_file
"$WINE_RUN" "$WINTOOL" clickcontrol "Grinpad Setup" "#2" >/dev/null 2>&1 || "$WINE_RUN" "$WINTOOL" clickcontrol "Grinpad Setup" "#1" >/dev/null 2>&1 || true
wait_no_window "Grinpad Setup" || fail "interactive: the stopped setup could not be closed"
[ "$(folder_state "$dir")" = "$installed_state" ] || fail "interactive: the stopped setup changed the files"
echo "interactive update that cannot finish: put back and $VERSION running again before it said why"

# --- 5. A silent update over the running copy --------------------------------------------
"$WINE_RUN" reg add 'HKCU\Software\Grinpad\Options' /v SnapToGrid /t REG_DWORD /d 0 /f >/dev/null 2>&1
rc=$(run_setup "$NEXT_SETUP" /silent)
[ "$rc" = 0 ] || fail "the update's setup failed ($rc)"
"$WINE_RUN" "$WINTOOL" wait "Grinpad $VERSION " gone 40 >/dev/null 2>&1 || true
cmp -s "$NEXT_EXE" "$dir/Grinpad.exe" || fail "Grinpad.exe was not replaced by $NEXT_VERSION"
e2e_wait_window "Grinpad $NEXT_VERSION 64 bit" >/dev/null || fail "the setup did not start the new version"
"$WINE_RUN" "$WINTOOL" info "Grinpad $VERSION " >/dev/null 2>&1 && fail "the old version still has a window"
"$WINE_RUN" "$WINTOOL" info "Confirm" >/dev/null 2>&1 && fail "closing the old copy asked a question"
check_entry "$NEXT_VERSION" "$win_dir"
[ "$(reg_value 'HKCU\Software\Grinpad\Options' AutoRun)" = 0x1 ] || fail "the update lost the settings"
echo "silent update over a running copy: replaced, new version $NEXT_VERSION started"

# --- 6. Uninstall Now while another program holds Grinpad.exe -------------------------------
e2e_wait_window "Grinpad $NEXT_VERSION 64 bit" visible >/dev/null || fail "the new version's window is not shown"
# The button is on the Tools page, whose windows are made when it is first shown: turned to
# first, as a user does.
"$WINE_RUN" "$WINTOOL" page "Grinpad $NEXT_VERSION 64 bit" 1 || fail "could not turn to the Tools page"
click "Grinpad $NEXT_VERSION 64 bit" "Uninstall Now"
e2e_wait_window Confirm visible >/dev/null || fail "Uninstall Now asked no question"
click Confirm "#6"
e2e_wait_window "Grinpad Uninstall" visible >/dev/null || fail "the uninstaller did not start"
wait_no_window "Grinpad $NEXT_VERSION" || fail "the program did not close after starting the uninstaller"
installed_state=$(folder_state "$dir")
uninstaller_pid=$("$WINE_RUN" "$WINTOOL" pid "Grinpad Uninstall" | tr -d '\r') || fail "no uninstaller process"
hold_file "$win_dir\\Grinpad.exe"
click "Grinpad Uninstall" "#1"
text=
for _ in $(seq 1 150); do
    text=$("$WINE_RUN" "$PROBE" message "Grinpad Uninstall" 2>/dev/null | tr -d '\r') && break
    sleep 0.2
done
[ -n "$text" ] || fail "the uninstaller said nothing about the file it could not remove"
grep -qF "$win_dir\\Grinpad.exe could not be removed" <<<"$text" || fail "the uninstaller's message does not name the file: $text"
import -window root "$BUILD_DIR/artifacts/uninstall-stopped.png" 2>/dev/null || true
"$WINE_RUN" "$PROBE" answer "Grinpad Uninstall" || fail "could not answer the uninstaller's message"
release_file
sleep 2
"$WINE_RUN" "$WINTOOL" clickcontrol "Grinpad Uninstall" "#2" >/dev/null 2>&1 || "$WINE_RUN" "$WINTOOL" clickcontrol "Grinpad Uninstall" "#1" >/dev/null 2>&1 || true
wait_no_window "Grinpad Uninstall" || fail "the stopped uninstaller could not be closed"
# What it left is judged once its process has ended: then it can remove nothing more.
"$WINE_RUN" "$WINTOOL" ended "$uninstaller_pid" 60 >/dev/null || fail "the stopped uninstaller's process did not end"
[ "$(folder_state "$dir")" = "$installed_state" ] || fail "the stopped uninstaller removed files: $(ls "$dir")"
check_entry "$NEXT_VERSION" "$win_dir"
shortcut_names "$win_dir" || fail "the stopped uninstaller removed the shortcut"
[ "$(reg_value "$RUN_KEY" Grinpad)" = "\"$win_dir\\Grinpad.exe\"" ] || fail "the stopped uninstaller removed the Run value"
echo "uninstall with Grinpad.exe held open: names the file, stops, Grinpad stays installed"

# A silent uninstall that finds a later file held: it removes nothing (not the program first),
# and says so by its exit code.
hold_file "$win_dir\\NOTICE-emoticons.txt"
rc=0
timeout 120 "$WINE_RUN" "$dir/unins000.exe" /S </dev/null >/dev/null 2>&1 || rc=$?
release_file
[ "$rc" != 0 ] || fail "the silent uninstall that could not remove a licence text reported success"
[ "$rc" != 124 ] || fail "the silent uninstall did not end"
sleep 1
[ "$(folder_state "$dir")" = "$installed_state" ] || fail "the stopped silent uninstall removed files: $(ls "$dir")"
check_entry "$NEXT_VERSION" "$win_dir"
shortcut_names "$win_dir" || fail "the stopped silent uninstall removed the shortcut"
[ "$(reg_value "$RUN_KEY" Grinpad)" = "\"$win_dir\\Grinpad.exe\"" ] || fail "the stopped silent uninstall removed the Run value"
echo "silent uninstall with a licence text held open: exit code $rc, nothing removed"

# --- 7. Two folders: each uninstall removes what is its own --------------------------------
rc=$(run_setup "$SETUP" /S "/D=$other_win")
[ "$rc" = 0 ] || fail "the setup into $other_win failed ($rc)"
check_entry "$VERSION" "$other_win"
shortcut_names "$other_win" || fail "the shortcut does not name the second install"
timeout 60 "$WINE_RUN" "$dir/unins000.exe" /S </dev/null >/dev/null 2>&1 || fail "the silent uninstaller failed ($?)"
# Returned: the uninstall is done, not only begun.
for f in Grinpad.exe LICENSE-Apache-2.0.txt NOTICE-emoticons.txt; do
    [ ! -e "$dir/$f" ] || fail "the silent uninstaller returned before it had removed $f"
done
reg_value "$RUN_KEY" Grinpad >/dev/null && fail "the silent uninstaller returned before it had removed the Run value"
wait_gone "$dir/unins000.exe" || fail "the uninstaller left $(ls "$dir")"
[ "$(ls -A "$dir")" = "My notes.dat" ] || fail "the uninstaller left $(ls -A "$dir")"
cmp -s "$dir/My notes.dat" "$work/notes.dat" || fail "the uninstaller changed the user's file"
reg_value "$RUN_KEY" Grinpad >/dev/null && fail "the Run value naming the removed copy is still there"
check_entry "$VERSION" "$other_win"
[ -f "$shortcut" ] && shortcut_names "$other_win" || fail "uninstalling $win_dir removed the shortcut of $other_win"
echo "uninstalling one folder keeps another folder's entry and shortcut, and the user's file"

"$WINE_RUN" "$other_dir/unins000.exe" </dev/null >/dev/null 2>&1 &
pids+=($!)
e2e_wait_window "Grinpad Uninstall" visible >/dev/null || fail "the uninstaller did not start"
click "Grinpad Uninstall" "Also remove my Grinpad settings (window position and options)"
click "Grinpad Uninstall" "#1"
wait_gone "$other_dir/Grinpad.exe" || fail "the uninstaller left $(ls "$other_dir")"
click "Grinpad Uninstall" "#1"
wait_no_window "Grinpad Uninstall" || fail "the uninstaller did not finish"
# Its own file, and with it the folder, once it has ended.
wait_gone "$other_dir" || fail "the uninstaller left $other_dir"
reg_key_exists 'HKCU\Software\Grinpad' && fail "the settings were kept although the box was ticked"
reg_key_exists "$UNINSTALL_KEY" && fail "the Apps & Features entry is still there"
[ -e "$shortcut" ] && fail "the shortcut is still there"
echo "uninstall with the settings box ticked: settings, entry and shortcut removed"

# --- 8. Interactive install, then a silent uninstall of the running program -----------------
"$WINE_RUN" "$SETUP" /silentX </dev/null >/dev/null 2>&1 &
pids+=($!)
e2e_wait_window "Grinpad Setup" visible >/dev/null || fail "the setup started with /silentX shows no window"
click "Grinpad Setup" "#1"
offered=0
for _ in $(seq 1 150); do
    if "$WINE_RUN" "$WINTOOL" clickcontrol "Grinpad Setup" "Start Grinpad" >/dev/null 2>&1; then offered=1; break; fi
    sleep 0.2
done
[ "$offered" = 1 ] || fail "the setup's last page does not offer to start Grinpad"
click "Grinpad Setup" "#1"
e2e_wait_window "Grinpad $VERSION 64 bit" visible >/dev/null || fail "Grinpad was not started from the setup's last page"
cmp -s "$EXE" "$dir/Grinpad.exe" || fail "the interactive setup did not install"
timeout 60 "$WINE_RUN" "$dir/unins000.exe" /S /removesettingsX </dev/null >/dev/null 2>&1 || fail "the silent uninstaller failed ($?)"
[ ! -e "$dir/Grinpad.exe" ] || fail "the silent uninstaller returned before it had removed Grinpad.exe"
wait_gone "$dir/unins000.exe" || fail "the silent uninstaller left $(ls "$dir")"
wait_no_window "Grinpad $VERSION" || fail "the silent uninstaller did not close the running program"
reg_key_exists 'HKCU\Software\Grinpad\MainForm' || fail "the settings are gone after /removesettingsX"
reg_key_exists "$UNINSTALL_KEY" && fail "the Apps & Features entry is still there"
echo "interactive install with /silentX offers to start Grinpad; a silent uninstall closes it first and keeps the settings"

# --- 9. A silent uninstall that removes the settings ------------------------------------------
timeout 120 "$WINE_RUN" "$SETUP" /S </dev/null >/dev/null 2>&1 || fail "the setup with /S failed ($?)"
cmp -s "$EXE" "$dir/Grinpad.exe" || fail "/S did not install"
reg_key_exists 'HKCU\Software\Grinpad' || fail "no settings before the uninstall: nothing to show"
timeout 60 "$WINE_RUN" "$dir/unins000.exe" /S /removesettings </dev/null >/dev/null 2>&1 ||
    fail "the silent uninstaller with /removesettings failed ($?)"
wait_gone "$dir/unins000.exe" || fail "the silent uninstaller with /removesettings left $(ls "$dir")"
reg_key_exists 'HKCU\Software\Grinpad' && fail "/removesettings kept the settings"
echo "silent uninstall with /removesettings: settings removed"
echo "installer: all passed"
