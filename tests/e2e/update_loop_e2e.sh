#!/usr/bin/env bash
# The whole update loop, end to end, over https through a proxy: an installed, signed
# OLD_VERSION checks its update address at start through Debian's squid, finds NEW_VERSION
# on Debian's nginx (https, with a test root made here), is answered Yes and ends; the setup
# it downloaded installs NEW_VERSION silently and starts it. Before that, in the same run of
# the program, a NEW_VERSION setup signed by another publisher is refused with a message and
# deleted, and OLD_VERSION stays installed and running. The program has the proxy's user and
# password set; the open squid never asks for them, and nginx's log shows that no
# Proxy-Authorization header reached the server.
#
# The update lands beside the copy that asked for it, and that copy's folder decides: first, with
# nothing installed, a copy on its own in a folder that is no install of ours (a downloads
# folder) asks; the setup spreads nothing there, installs where a first install goes and starts
# the installed copy. Last, a second install of ours, in a folder the Apps & Features entry
# does not name, asks: the update goes into that folder and starts the copy there, and the
# entry stays with the install it names.
#   update_loop_e2e.sh WINE_RUN BUILD_DIR BUILD_SETUP MAKENSIS OLD_EXE OLD_VERSION NEW_EXE NEW_VERSION
#                      PORT KEYS_DIR WINTOOL_EXE
# OLD_EXE and NEW_EXE are builds whose update address is https://localhost:PORT/files/version.ini
# and which pin the keys in KEYS_DIR; their setups are built here and signed with those keys.
set -euo pipefail
WINE_RUN=$1
BUILD_DIR=$2
BUILD_SETUP=$3
MAKENSIS=$4
OLD_EXE=$5
OLD_VERSION=$6
NEW_EXE=$7
NEW_VERSION=$8
PORT=$9
KEYS=${10}
WINTOOL=${11}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
export WINEPREFIX="${GRINPAD_WINE_STATE:-$BUILD_DIR/wine}/prefix"

. "$HERE/lib.sh"
e2e_run_online "$0" "$@"

# ---- inside the test's own network namespace
. "$HERE/../net/net_lib.sh"
e2e_display
work="$BUILD_DIR/update-loop-e2e"
rm -rf "$work"
mkdir -p "$work/files" "$BUILD_DIR/artifacts"
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Grinpad'
gpid=
dir=
second=
loose=
cleanup() {
    [ -n "$gpid" ] && kill "$gpid" 2>/dev/null || true
    # Leaves nothing installed for the tests that follow.
    for d in "$second" "$dir"; do
        if [ -n "$d" ] && [ -f "$d/unins000.exe" ]; then
            timeout 60 "$WINE_RUN" "$d/unins000.exe" /S </dev/null >/dev/null 2>&1 || true
            for _ in $(seq 1 100); do [ -e "$d" ] || break; sleep 0.2; done
        fi
    done
    [ -z "$loose" ] || rm -rf "$loose"
    "$(wineserver_cmd)" -k 2>/dev/null || true
    net_cleanup
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "windows: $("$WINE_RUN" "$WINTOOL" info "" 2>/dev/null | tr -d '\r' | tr '\n' '|')" >&2
    import -window root "$BUILD_DIR/artifacts/update-loop-failure.png" 2>/dev/null || true
    exit 1
}

reg_value() {
    "$WINE_RUN" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        awk -v n="$2" '$1 == n { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; found = 1 } END { exit !found }'
}
installed_version() { reg_value "$UNINSTALL_KEY" DisplayVersion || true; }
# The copy that runs, as its Run value names it (the tests start it with Auto Run on).
running_copy() { reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' Grinpad || true; }

# True when FILE carries a valid signature of certificate NAME and, without it, is ORIGINAL.
signed_copy_of() {
    local file=$1 name=$2 original=$3
    osslsigncode verify -CAfile "$work/certs/$name.crt" -in "$file" 2>/dev/null | grep -q "Signature verification: ok" ||
        return 1
    rm -f "$work/unsigned.exe"
    osslsigncode remove-signature -in "$file" -out "$work/unsigned.exe" >/dev/null 2>&1 || return 1
    cmp -s "$work/unsigned.exe" "$original"
}

# --- Setups signed with the pinned key, and one of the new version by somebody else ---------
mkdir -p "$work/certs"
cp "$KEYS/publisher.crt" "$KEYS/publisher.key" "$work/certs/"
net_make_cert "$work/certs" other "Somebody Else"
build_setup() {  # EXE VERSION CERT OUT
    "$BUILD_SETUP" --makensis "$MAKENSIS" --exe "$1" --version "$2" --out "$4" \
        --sign-cert "$work/certs/$3.crt" --sign-key "$work/certs/$3.key" >"$4.log" 2>&1 ||
        { cat "$4.log" >&2; fail "the $2 setup signed by $3 could not be built"; }
}
old_setup="$work/Grinpad-$OLD_VERSION-Setup.exe"
new_setup="Grinpad-$NEW_VERSION-Setup.exe"
other_setup="Grinpad-$NEW_VERSION-Setup-other.exe"
build_setup "$OLD_EXE" "$OLD_VERSION" publisher "$old_setup"
build_setup "$NEW_EXE" "$NEW_VERSION" publisher "$work/files/$new_setup"
build_setup "$NEW_EXE" "$NEW_VERSION" other "$work/files/$other_setup"
net_make_test_root "$work/tls"
trusting=$(net_trusting_runner "$work/tls/root.crt" "$work/tls" "$WINE_RUN")
net_start_nginx "$work/nginx" "$PORT" "$work/files" "$work/tls"
proxy_user=grinpad-user
proxy_pass=Loop-Secret-0815
net_start_squid "$work/squid" "$proxy_user" "$proxy_pass"
squid_port=$(cat "$work/squid/open.port")

# The update information, as a release publishes it; the setup is always saved under the
# published name.
publish() {  # SETUP_ON_SERVER
    /usr/bin/python3 "$ROOT/tools/write_update_feed.py" --url "https://localhost:$PORT/files/$1" \
        --version "$NEW_VERSION" --setup-file "$new_setup" -o "$work/files/version.ini" >/dev/null ||
        fail "the update information could not be written"
}

# Wine runs in the session that e2e_run_online started in this namespace, fresh.
win_dir="$("$WINE_RUN" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')\\Programs\\Grinpad"
dir=$("$WINE_RUN" winepath -u "$win_dir" | tr -d '\r')
[ -n "$dir" ] && [ "$dir" != / ] || fail "no install folder: $win_dir"
temp_win=$("$WINE_RUN" cmd /c 'echo %TEMP%' | tr -d '\r')
temp_unix=$("$WINE_RUN" winepath -u "$temp_win" | tr -d '\r')
[ -d "$temp_unix" ] || fail "temporary folder $temp_win not found ($temp_unix)"
loose_win='C:\Downloads for Grinpad'
loose=$("$WINE_RUN" winepath -u "$loose_win" | tr -d '\r')
second_win='C:\GrinpadSecond'
second=$("$WINE_RUN" winepath -u "$second_win" | tr -d '\r')
rm -rf "$dir" "$loose" "$second"
"$WINE_RUN" reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1 || true

# Answers the update question Yes.
answer_yes() {
    local text
    text=$(e2e_wait_dialog Confirm) || fail "$1: the installed $OLD_VERSION asked no question"
    grep -qF "version $NEW_VERSION is available online." <<<"$text" || fail "$1: unexpected question: $text"
    "$WINE_RUN" "$WINTOOL" press Confirm Yes >/dev/null 2>&1 || fail "$1: could not answer Yes"
}
# Waits until the old copy has ended for its update and the new version's window is there.
await_update() {
    for _ in $(seq 1 150); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.2; done
    kill -0 "$gpid" 2>/dev/null && fail "$1: $OLD_VERSION did not end after Yes"
    gpid=
    e2e_wait_window "Grinpad $NEW_VERSION 64 bit" visible >/dev/null || fail "$1: $NEW_VERSION was not started after the update"
}
# Closes the new version, which the setup started (no child of this script), as a user does.
close_new() {
    "$WINE_RUN" "$WINTOOL" close "Grinpad $NEW_VERSION " >/dev/null 2>&1 || fail "no $NEW_VERSION window to close"
    e2e_wait_dialog Confirm >/dev/null || fail "no close question"
    "$WINE_RUN" "$WINTOOL" press Confirm Yes >/dev/null 2>&1 || fail "could not answer the close question"
    "$WINE_RUN" "$WINTOOL" wait "Grinpad $NEW_VERSION " gone 60 >/dev/null 2>&1 || fail "$NEW_VERSION did not end"
    # Wine finishes removing an ended program's tray icon a moment later.
    sleep 3
}

# --- An update asked for by a copy on its own, with nothing installed -------------------------
mkdir -p "$loose"
cp "$OLD_EXE" "$loose/Grinpad.exe"
publish "$new_setup"
e2e_reset_settings
e2e_set_options AutoUpdate=1 StartIconized=0 HideOnMinimize=0 AlwaysOnTop=0 AutoRun=1 SnapToGrid=0 UseProxy=0
WINE_RUN=$trusting e2e_start_windowed "Grinpad $OLD_VERSION " "$work/grinpad-loose.log" "$loose/Grinpad.exe"
gpid=$E2E_PID
answer_yes "copy on its own"
await_update "copy on its own"
[ "$(installed_version)" = "$NEW_VERSION" ] || fail "copy on its own: Apps & Features shows $(installed_version)"
signed_copy_of "$dir/Grinpad.exe" publisher "$NEW_EXE" || fail "copy on its own: $NEW_VERSION is not installed in $win_dir"
[ "$(running_copy)" = "\"$win_dir\\Grinpad.exe\"" ] || fail "copy on its own: the copy that runs is $(running_copy)"
[ "$(ls -A "$loose")" = Grinpad.exe ] || fail "copy on its own: the setup put files beside it: $(ls -A "$loose")"
cmp -s "$loose/Grinpad.exe" "$OLD_EXE" || fail "copy on its own: the copy itself changed"
close_new
echo "a copy on its own asked: $NEW_VERSION installed in $win_dir and running, the copy's folder untouched"

# --- The old version, installed silently, and in a second folder before it --------------------
rm -rf "$dir"
"$WINE_RUN" reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1 || true
timeout 120 "$WINE_RUN" "$old_setup" /S "/D=$second_win" </dev/null >/dev/null 2>&1 ||
    fail "the $OLD_VERSION setup into $second_win failed ($?)"
# Named, since the entry now names the second folder.
timeout 120 "$WINE_RUN" "$old_setup" /silent "/D=$win_dir" </dev/null >/dev/null 2>&1 || fail "the $OLD_VERSION setup failed ($?)"
[ "$(installed_version)" = "$OLD_VERSION" ] || fail "Apps & Features shows $(installed_version), not $OLD_VERSION"
signed_copy_of "$dir/Grinpad.exe" publisher "$OLD_EXE" || fail "the installed program is not the signed $OLD_VERSION"
echo "signed $OLD_VERSION installed"

# --- The installed old version, through the proxy ----------------------------------------
# The proxy is written as an address while the server is a name (with both the same, Wine
# would start TLS at the proxy itself); its user and password are set as a user sets them.
publish "$other_setup"
e2e_reset_settings
e2e_set_options AutoUpdate=1 StartIconized=0 HideOnMinimize=0 AlwaysOnTop=0 AutoRun=0 SnapToGrid=0 UseProxy=1
for pair in "ProxyHost=127.0.0.1" "ProxyPort=$squid_port" "ProxyUser=$proxy_user"; do
    "$WINE_RUN" reg add 'HKCU\Software\Grinpad\Options' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >/dev/null 2>&1 ||
        fail "could not set ${pair%%=*}"
done
"$WINE_RUN" "$WINTOOL" password "$proxy_pass" >/dev/null 2>&1 || fail "could not store the proxy password"
rm -rf "$temp_unix"/Grinpad-*
WINE_RUN=$trusting e2e_start_windowed "Grinpad $OLD_VERSION " "$work/grinpad.log" "$dir/Grinpad.exe"
gpid=$E2E_PID
glog=$E2E_LOG

# --- A setup of another publisher: refused, deleted; the old version goes on ------------------
answer_yes "other publisher"
text=$(e2e_wait_dialog Warning) || fail "other publisher: no message"
grep -qxF "The downloaded setup is not signed by Grinpad's publisher, so it was not started." <<<"$text" ||
    fail "other publisher: the message was: $text"
[ -z "$(ls -d "$temp_unix"/Grinpad-* 2>/dev/null)" ] || fail "other publisher: the setup was left in $temp_win"
"$WINE_RUN" "$WINTOOL" press Warning OK >/dev/null 2>&1 || fail "other publisher: could not answer the message"
e2e_wait_window "Grinpad $OLD_VERSION " visible >/dev/null || fail "other publisher: the window did not come back"
kill -0 "$gpid" 2>/dev/null || fail "other publisher: $OLD_VERSION ended"
[ "$(installed_version)" = "$OLD_VERSION" ] || fail "other publisher: Apps & Features shows $(installed_version)"
signed_copy_of "$dir/Grinpad.exe" publisher "$OLD_EXE" || fail "other publisher: the installed program changed"
"$WINE_RUN" "$WINTOOL" info "Grinpad $NEW_VERSION " >/dev/null 2>&1 && fail "other publisher: $NEW_VERSION runs"
echo "setup of another publisher: refused and deleted; $OLD_VERSION stays installed and running"

# --- The whole loop, from Check Now in the same run ----------------------------------------------
publish "$new_setup"
"$WINE_RUN" "$WINTOOL" page "Grinpad $OLD_VERSION " 1 >/dev/null 2>&1 || fail "could not turn to the Tools page"
"$WINE_RUN" "$WINTOOL" click "Grinpad $OLD_VERSION " "Check Now" >/dev/null 2>&1 || fail "could not click Check Now"
answer_yes publisher
e2e_ended_cleanly "$gpid" "$glog" || fail "$OLD_VERSION did not end cleanly after Yes: $E2E_EXIT_WHY"
gpid=
for _ in $(seq 1 300); do
    [ "$(installed_version)" = "$NEW_VERSION" ] && break
    sleep 0.2
done
[ "$(installed_version)" = "$NEW_VERSION" ] || fail "Apps & Features shows $(installed_version) after the update"
e2e_wait_window "Grinpad $NEW_VERSION 64 bit" visible >/dev/null || fail "$NEW_VERSION was not started after the update"
import -window root "$BUILD_DIR/artifacts/update-loop.png" 2>/dev/null || true
signed_copy_of "$dir/Grinpad.exe" publisher "$NEW_EXE" || fail "the installed program is not the signed $NEW_VERSION"
"$WINE_RUN" "$WINTOOL" info "Grinpad $OLD_VERSION " >/dev/null 2>&1 && fail "$OLD_VERSION still has a window"
echo "$OLD_VERSION updated itself: $NEW_VERSION installed silently and running"

# --- What the servers saw --------------------------------------------------------------------
nginx_log="$work/nginx/access.log"
for file in version.ini "$other_setup" "$new_setup"; do
    grep -qF "\"GET https://localhost:$PORT/files/$file HTTP/1." "$nginx_log" ||
        fail "nginx was not asked for $file through the tunnel: $(cat "$nginx_log")"
done
if grep -v 'proxy_authorization="-"' "$nginx_log" | grep -q .; then
    fail "a Proxy-Authorization header reached the server: $(grep -v 'proxy_authorization="-"' "$nginx_log")"
fi
# squid logs a tunnel once it closes: the program's closed when it ended.
for _ in $(seq 1 150); do
    grep -q "TCP_TUNNEL/200 .* CONNECT localhost:$PORT " "$work/squid/access.log" && break
    sleep 0.2
done
grep -q "TCP_TUNNEL/200 .* CONNECT localhost:$PORT " "$work/squid/access.log" ||
    fail "squid logged no tunnel to the server: $(cat "$work/squid/access.log")"
echo "through squid over https; no Proxy-Authorization reached nginx"

# --- An update asked for by a second install, in a folder the entry does not name -------------
close_new
e2e_set_options AutoRun=1
WINE_RUN=$trusting e2e_start_windowed "Grinpad $OLD_VERSION " "$work/grinpad-second.log" "$second/Grinpad.exe"
gpid=$E2E_PID
answer_yes "second install"
await_update "second install"
signed_copy_of "$second/Grinpad.exe" publisher "$NEW_EXE" || fail "second install: $NEW_VERSION is not in $second_win"
[ "$(running_copy)" = "\"$second_win\\Grinpad.exe\"" ] || fail "second install: the copy that runs is $(running_copy)"
[ "$(reg_value "$UNINSTALL_KEY" InstallLocation)" = "$win_dir" ] || fail "second install: the entry moved to $(reg_value "$UNINSTALL_KEY" InstallLocation)"
signed_copy_of "$dir/Grinpad.exe" publisher "$NEW_EXE" || fail "second install: the install the entry names changed"
echo "a second install asked: updated in $second_win and running from there; the entry stays with $win_dir"
echo "update loop: 5 passed, 0 failed"
