#!/usr/bin/env bash
# The online update check of the real Grinpad.exe, driven from outside, against Debian's
# nginx serving the update information and the setups over https with a test root made
# here. The builds' update address is https://localhost:PORT/files/version.ini; one build
# pins the build's throwaway test keys, one pins none.
#   update_e2e.sh WINE_RUN BUILD_DIR PORT PINNED_EXE NOPIN_EXE KEYS_DIR SETUP OLDER NEWER NEXT_VERSION
#                 WINTOOL_EXE
# SETUP, OLDER and NEWER stand in for setup programs of NEXT_VERSION, of an older and of
# another newer version: they record how they were started.
#
# First, a server that drips its answer a byte at a time, each byte in time for the network
# operation waiting for it (Python's https server of the network tests, in nginx's place): with
# Auto Update on, the window appears within the update information's deadline of this build
# (a few seconds), saying "Download failed.", and Check Now then ends within it too, whether the
# TLS records of the body, the headers or a chunk-size line are dripped.
#
# The trust table: for each case, what the user sees and what is left on disk, written to
# artifacts/update-trust-table.txt. After Yes a refused setup no longer ends the program, so
# one start of Grinpad serves every row up to the one that starts a setup: three starts (the
# pinned build, the same with its own signature broken, the build without a pin) in one
# Wine session serve the whole table.
#
# Wine reports "online" only when the network namespace its server started in has a
# default route. So the shared wineserver is stopped, and the cases run in a namespace of
# their own with loopback and a veth pair whose both ends stay inside it (nothing can
# leave), under a fresh wineserver; the shared one is started again afterwards. Grinpad runs
# in a mount namespace of its own in which the test root is trusted.
set -euo pipefail
WINE_RUN=$1
BUILD_DIR=$2
PORT=$3
PINNED_EXE=$4
NOPIN_EXE=$5
KEYS=$6
SETUP=$7
OLDER=$8
NEWER=$9
NEXT_VERSION=${10}
WINTOOL=${11}
HERE=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX="${GRINPAD_WINE_STATE:-$BUILD_DIR/wine}/prefix"

. "$HERE/lib.sh"
e2e_run_online "$0" "$@"

# ---- inside the test's own network namespace
. "$HERE/../net/net_lib.sh"
e2e_display
work="$BUILD_DIR/update-e2e"
rm -rf "$work"
mkdir -p "$work/pinned" "$work/broken" "$work/nopin" "$BUILD_DIR/artifacts"
table="$BUILD_DIR/artifacts/update-trust-table.txt"
gpid=
cleanup() {
    [ -n "$gpid" ] && kill "$gpid" 2>/dev/null || true
    "$(wineserver_cmd)" -k 2>/dev/null || true
    net_cleanup
}
trap cleanup EXIT
# The status line lives on the Tools page, whose windows are made when it is first shown:
# turned to first, as a user reading it does.
window_texts() {
    "$WINE_RUN" "$WINTOOL" page "Grinpad " 1 >/dev/null 2>&1 || true
    "$WINE_RUN" "$WINTOOL" texts "Grinpad " 2>/dev/null | tr -d '\r'
}

main_window_visible() {
    local line
    line=$("$WINE_RUN" "$WINTOOL" info "Grinpad " 2>/dev/null | tr -d '\r' | head -n 1)
    [ "$(echo "$line" | cut -d' ' -f2)" = 1 ]
}

fail() {
    echo "FAIL: $*" >&2
    # What was on the screen, for the log.
    echo "windows: $("$WINE_RUN" "$WINTOOL" info "" 2>/dev/null | tr -d '\r' | tr '\n' '|')" >&2
    echo "main window texts: $(window_texts | tr '\n' '|')" >&2
    if [ -n "$gpid" ]; then
        if kill -0 "$gpid" 2>/dev/null; then echo "Grinpad is still running" >&2
        elif [ -n "${E2E_EXIT_WHY:-}" ]; then echo "Grinpad: $E2E_EXIT_WHY" >&2
        else
            local code=0
            wait "$gpid" 2>/dev/null || code=$?
            echo "Grinpad ended with exit code $code" >&2
        fi
    fi
    echo "nginx: $(tail -n 5 "$work/nginx/access.log" 2>/dev/null | tr '\n' '|')" >&2
    import -window root "$BUILD_DIR/artifacts/update-failure.png" 2>/dev/null || true
    exit 1
}

# Certificates, setups and programs: the pinned build signed with its own pinned key, the
# same program with that signature broken, and the build without a pin.
net_make_test_root "$work/tls"
trusting=$(net_trusting_runner "$work/tls/root.crt" "$work/tls" "$WINE_RUN")
net_make_setups "$work" "$KEYS" "$SETUP" "$OLDER" "$NEWER"
net_sign "$work/certs" publisher "$PINNED_EXE" "$work/pinned/Grinpad.exe"
cp "$work/pinned/Grinpad.exe" "$work/broken/Grinpad.exe"
net_break_signature "$work/broken/Grinpad.exe"
net_sign "$work/certs" publisher "$NOPIN_EXE" "$work/nopin/Grinpad.exe"
# The dripping server takes the update address's port until the trust table begins.
net_start_server "$work/drip" "" 0 "$work/tls" "$PORT" >/dev/null
drip_pid=$(tail -n 1 "$NET_PIDS_FILE")
net_wait_file "$work/drip/tls.port" || fail "the dripping server did not start"

# Wine runs in the session that e2e_run_online started in this namespace, fresh.
temp_win=$("$WINE_RUN" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp_unix=$("$WINE_RUN" winepath -u "$temp_win" 2>/dev/null | tr -d '\r')
[ -d "$temp_unix" ] || fail "temporary folder $temp_win not found ($temp_unix)"
rm -rf "$temp_unix"/Grinpad-*
record="$work/started.txt"
record_win=$("$WINE_RUN" winepath -w "$record" 2>/dev/null | tr -d '\r')

write_info() {  # VERSION SETUP_ON_SERVER
    printf '[CurrentVersions]\r\nGrinpad=%s\r\n[DownloadURL]\r\nGrinpad=https://localhost:%s/files/%s\r\n[SetupFile]\r\nGrinpad=GrinpadSetup.exe\r\n' \
        "$1" "$PORT" "$2" >"$work/files/version.ini"
}


# Waits until the main window shows a label text (up to 30 s).
wait_label() {
    for _ in $(seq 1 150); do
        window_texts | grep -qxF "$1" && return 0
        sleep 0.2
    done
    return 1
}

# Each start is in the one Wine session of the test, once the copy before has ended.
start_grinpad() {  # EXE AUTO_UPDATE
    e2e_reset_settings
    e2e_set_options AutoUpdate="$2" StartIconized=0 HideOnMinimize=0 AlwaysOnTop=0 AutoRun=0 SnapToGrid=0
    rm -f "$record"
    GRINPAD_RECORD_FILE="$record_win" WINE_RUN=$trusting \
        e2e_start_windowed "Grinpad " "$work/grinpad-$(basename "$(dirname "$1")").log" "$1"
    gpid=$E2E_PID
    glog=$E2E_LOG
}

# Waits until the running Grinpad has ended, as it is meant to (closed, or gone to start its
# setup): with exit code 0 and no crash (else the reason is in E2E_EXIT_WHY).
wait_gone() {
    e2e_ended_cleanly "$gpid" "$glog" || return 1
    gpid=
    # Wine finishes removing an ended program's tray icon a moment later; a program started
    # within that moment fails to make its first window.
    sleep 3
}

close_grinpad() {
    "$WINE_RUN" "$WINTOOL" close "Grinpad " >/dev/null 2>&1 || fail "no window to close"
    e2e_wait_dialog Confirm >/dev/null || fail "no close question"
    "$WINE_RUN" "$WINTOOL" press Confirm Yes >/dev/null 2>&1 || fail "could not answer the close question"
    wait_gone || fail "Grinpad did not end cleanly after closing: $E2E_EXIT_WHY"
}

# The command line the setup stand-in recorded, waiting up to about 10 s for it to start.
recorded_command_line() {
    for _ in $(seq 1 50); do
        if [ -s "$record" ]; then
            iconv -f UTF-16LE -t UTF-8 "$record" | sed -n 2p
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# The setups' private folders in TEMP, one a line.
private_folders() { find "$temp_unix" -maxdepth 1 -name 'Grinpad-*' -type d | sort; }

question="New  version $NEXT_VERSION is available online.\\r\\rDo you want to update Grinpad now?"
not_publisher="The downloaded setup is not signed by Grinpad's publisher, so it was not started."
wrong_version="The downloaded setup is not the version announced online ($NEXT_VERSION), so it was not started."
not_downloaded="The update could not be downloaded."
passed=0
printf '%s\n' "case | what the user sees | what is left on disk" >"$table"
row() { printf '%s\n' "$1 | $2 | $3" >>"$table"; passed=$((passed + 1)); echo "$1: ok"; }

# Clicks Check Now and answers the question Yes.
check_now_yes() {
    "$WINE_RUN" "$WINTOOL" page "Grinpad " 1 >/dev/null 2>&1 || fail "could not turn to the Tools page"
    "$WINE_RUN" "$WINTOOL" click "Grinpad " "Check Now" >/dev/null 2>&1 || fail "$1: could not click Check Now"
    e2e_wait_dialog Confirm >/dev/null || fail "$1: no question"
    "$WINE_RUN" "$WINTOOL" press Confirm Yes >/dev/null 2>&1 || fail "$1: could not answer Yes"
}

# A refused setup: the program says why, deletes it with its folder, starts nothing, comes
# back and goes on.
expect_refused() {  # CASE MESSAGE
    local text
    text=$(e2e_wait_dialog Warning) || fail "$1: no message after Yes"
    grep -qxF "$2" <<<"$text" || fail "$1: the message was: $text"
    [ -z "$(private_folders)" ] || fail "$1: left on disk: $(private_folders)"
    "$WINE_RUN" "$WINTOOL" press Warning OK >/dev/null 2>&1 || fail "$1: could not answer the message"
    e2e_wait_window "Grinpad " visible >/dev/null || fail "$1: the window did not come back"
    kill -0 "$gpid" 2>/dev/null || fail "$1: Grinpad ended"
    [ ! -e "$record" ] || fail "$1: the setup was started"
    row "$1" "\"$2\"; the window comes back, the program goes on" "nothing: the setup and its folder are deleted"
}

# A started setup: the program ends; the setup is in a private folder of its own, byte-exact,
# and was started with /silent.
expect_started() {  # CASE SETUP_ON_SERVER
    local cmdline folder
    wait_gone || fail "$1: Grinpad did not end cleanly: $E2E_EXIT_WHY"
    cmdline=$(recorded_command_line) || fail "$1: the setup was not started"
    folder=$(private_folders)
    [ "$(echo "$folder" | wc -l)" = 1 ] && [ -n "$folder" ] || fail "$1: private folders: $folder"
    cmp -s "$folder/GrinpadSetup.exe" "$work/files/$2" || fail "$1: the saved setup differs from the download"
    # The setup is told the folder of the copy that asked, last and unquoted.
    [ "$cmdline" = "\"$temp_win\\$(basename "$folder")\\GrinpadSetup.exe\" /silent /D=$3" ] ||
        fail "$1: started as: $cmdline"
    row "$1" "the program ends; the setup runs with /silent /D=(its folder)" "the setup, in TEMP\\$(basename "$folder")"
    started_folder=$folder
}
# The folder of a program of the test, as Windows names it.
win_folder() { "$WINE_RUN" winepath -w "$(dirname "$1")" 2>/dev/null | tr -d '\r'; }

# Milliseconds since the epoch.
now_ms() { date +%s%3N; }
deadline=$GRINPAD_E2E_INFORMATION_DEADLINE_MS
# What the window may take beyond the deadline: a start (a few seconds under load) and the
# look of the test's own hand, but far less than the drip (45 seconds and more).
allowance=12000

# ---- A server that drips its answer ---------------------------------------------------------
echo /drip-tls >"$work/drip/tls.route"
began=$(now_ms)
start_grinpad "$work/pinned/Grinpad.exe" 1
e2e_wait_window "Grinpad " visible >/dev/null || fail "dripping server at start: no window"
took=$(($(now_ms) - began))
[ "$took" -lt $((deadline + allowance)) ] ||
    fail "dripping server at start: the window appeared after $took ms (deadline $deadline ms)"
wait_label "Download failed." || fail "dripping server at start: label not found in: $(window_texts)"
row "TLS records dripped, check at start" "the window after $took ms (deadline $deadline ms); \"Download failed.\"" "nothing"
for route in /drip-headers /drip-chunk; do
    echo "$route" >"$work/drip/tls.route"
    "$WINE_RUN" "$WINTOOL" page "Grinpad " 1 >/dev/null 2>&1 || fail "could not turn to the Tools page"
    asked=$(grep -c '^GET ' "$work/drip/requests.log")
    began=$(now_ms)
    "$WINE_RUN" "$WINTOOL" click "Grinpad " "Check Now" >/dev/null 2>&1 || fail "$route: could not click Check Now"
    # Once the server has the request, the window's texts are read when the check is over.
    for _ in $(seq 1 100); do
        [ "$(grep -c '^GET ' "$work/drip/requests.log")" -gt "$asked" ] && break
        sleep 0.1
    done
    [ "$(grep -c '^GET ' "$work/drip/requests.log")" -gt "$asked" ] || fail "$route: Check Now asked nothing"
    wait_label "Download failed." || fail "$route: label not found in: $(window_texts)"
    took=$(($(now_ms) - began))
    [ "$took" -lt $((deadline + allowance)) ] || fail "$route: Check Now ended after $took ms (deadline $deadline ms)"
    row "${route#/drip-} dripped, Check Now" "\"Download failed.\" after $took ms (deadline $deadline ms)" "nothing"
done
close_grinpad
# The trust table's server, nginx, in its place.
kill "$drip_pid"
for _ in $(seq 1 50); do (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null || break; sleep 0.1; done
net_start_nginx "$work/nginx" "$PORT" "$work/files" "$work/tls"

# ---- The build that pins the test keys, signed with its own key --------------------------
# Newer at start: the question comes before the window; No leaves the label.
write_info "$NEXT_VERSION" setup-signed.exe
start_grinpad "$work/pinned/Grinpad.exe" 1
dialog=$(e2e_wait_dialog Confirm) || fail "newer at start: no question"
grep -qxF "$question" <<<"$dialog" || fail "newer at start: question text differs: $dialog"
import -window root "$BUILD_DIR/artifacts/update-question.png" 2>/dev/null || true
if main_window_visible; then fail "newer at start: the window showed before the question was answered"; fi
"$WINE_RUN" "$WINTOOL" press Confirm No >/dev/null 2>&1 || fail "newer at start: could not answer No"
e2e_wait_window "Grinpad " visible >/dev/null || fail "newer, No: no window"
wait_label "New version $NEXT_VERSION!" || fail "newer, No: label not found in: $(window_texts)"
[ -z "$(private_folders)" ] || fail "newer, No: a setup was saved"
row "newer at start, answered No" "the question before the window; \"New version $NEXT_VERSION!\"" "nothing"

for case in "same names, other key:setup-samenames.exe:$not_publisher" \
    "another publisher:setup-other.exe:$not_publisher" \
    "unsigned:setup-unsigned.exe:$not_publisher" \
    "tampered:setup-tampered.exe:$not_publisher" \
    "older version, pinned key:setup-older.exe:$wrong_version" \
    "other newer version, pinned key:setup-newer.exe:$wrong_version" \
    "setup not found:setup-missing.exe:$not_downloaded"; do
    name=${case%%:*}
    rest=${case#*:}
    write_info "$NEXT_VERSION" "${rest%%:*}"
    check_now_yes "$name"
    expect_refused "$name" "${rest#*:}"
done

write_info 1.0.0.115 setup-signed.exe
"$WINE_RUN" "$WINTOOL" page "Grinpad " 1 >/dev/null 2>&1 || fail "could not turn to the Tools page"
"$WINE_RUN" "$WINTOOL" click "Grinpad " "Check Now" >/dev/null 2>&1 || fail "up to date: could not click Check Now"
wait_label "Grinpad is up to date." || fail "up to date: label not found in: $(window_texts)"
# No question, also not a moment after the label: watched for five seconds.
if "$WINE_RUN" "$WINTOOL" dialog Confirm 5 >/dev/null 2>&1; then fail "up to date: a question was asked"; fi
row "up to date" "\"Grinpad is up to date.\"" "nothing"

write_info "$NEXT_VERSION" setup-signed.exe
check_now_yes "pinned key"
expect_started "pinned key" setup-signed.exe "$(win_folder "$work/pinned/Grinpad.exe")"

# ---- The same program with its own signature broken: the pins decide, not its signature ----
start_grinpad "$work/broken/Grinpad.exe" 0
e2e_wait_window "Grinpad " visible >/dev/null || fail "broken signature: no window"
# A start of a build with a pin removes the folders of earlier updates that nothing uses.
[ ! -e "$started_folder" ] || fail "the next start left the started setup's folder $started_folder"
row "the next start" "nothing" "nothing: the started setup's folder is removed"
write_info "$NEXT_VERSION" setup-other.exe
check_now_yes "own signature broken, another publisher"
expect_refused "own signature broken, another publisher" "$not_publisher"
write_info "$NEXT_VERSION" setup-backup.exe
check_now_yes "own signature broken, backup key"
expect_started "own signature broken, backup key" setup-backup.exe "$(win_folder "$work/broken/Grinpad.exe")"
# The build started next has no pin and keeps what it finds.
rm -rf "$started_folder"

# ---- A build without a pin: saves the setup, says where, starts nothing ------------------
write_info "$NEXT_VERSION" setup-signed.exe
start_grinpad "$work/nopin/Grinpad.exe" 1
e2e_wait_dialog Confirm >/dev/null || fail "no pin: no question"
"$WINE_RUN" "$WINTOOL" press Confirm Yes >/dev/null 2>&1 || fail "no pin: could not answer Yes"
text=$(e2e_wait_dialog Warning) || fail "no pin: no message"
saved_win=$(sed -n 's/.*The setup was saved as "\(.*\)"\.$/\1/p' <<<"$text")
[ -n "$saved_win" ] || fail "no pin: the message names no file: $text"
grep -qF "This copy of Grinpad was built without its publisher's key, so it does not start updates itself." <<<"$text" ||
    fail "no pin: the message was: $text"
saved=$("$WINE_RUN" winepath -u "$saved_win" 2>/dev/null | tr -d '\r')
[ "$(dirname "$saved")" = "$(private_folders)" ] || fail "no pin: saved in $saved_win, not in a private folder"
cmp -s "$saved" "$work/files/setup-signed.exe" || fail "no pin: the saved setup differs from the download"
"$WINE_RUN" "$WINTOOL" press Warning OK >/dev/null 2>&1 || fail "no pin: could not answer the message"
e2e_wait_window "Grinpad " visible >/dev/null || fail "no pin: the window did not come back"
[ ! -e "$record" ] || fail "no pin: the setup was started"
row "build without a pin" "\"$(grep -F "This copy of Grinpad" <<<"$text")\"; the window comes back, nothing starts" "the setup, in TEMP\\$(basename "$(dirname "$saved")")"
close_grinpad

echo "update e2e: $passed passed, 0 failed"
echo "--- trust table (artifacts/update-trust-table.txt)"
cat "$table"
