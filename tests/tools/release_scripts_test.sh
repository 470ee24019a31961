#!/usr/bin/env bash
# The release scripts, without Wine:
#  1. sign.sh asks a time-stamp server exactly when GRINPAD_SIGN_TIMESTAMP_URL names one, with
#     osslsigncode's RFC 3161 option, and build-setup.sh passes --timestamp-url on to every
#     signature it makes (the program, the uninstaller, the setup). osslsigncode is a stand-in
#     here that records its arguments: no time-stamp server can be reached from a test.
#  2. build-setup.sh and tools/check_reproducible.sh work in a folder of their own inside
#     --work DIR and leave everything that was in DIR before, after success and after failure.
#  3. The setup's build command keeps an empty publisher and an empty home page as arguments,
#     and asks for no winget manifest then.
#  4. The setup's side picture is resources/setup-side.bmp (7-Zip reads it out of a setup).
#   release_scripts_test.sh MAKENSIS
set -euo pipefail
MAKENSIS=${1:-makensis}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/grinpad-release-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# --- osslsigncode stand-in: one line per call, the arguments separated by "|"; the input is
# copied to the output as if signed.
mkdir -p "$work/bin"
cat >"$work/bin/osslsigncode" <<'STANDIN'
#!/usr/bin/env bash
set -euo pipefail
in= out=
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
    -in) in=${args[i + 1]} ;;
    -out) out=${args[i + 1]} ;;
    esac
done
(IFS='|'; echo "$*") >>"$OSSLSIGNCODE_LOG"
cp "$in" "$out"
STANDIN
chmod +x "$work/bin/osslsigncode"
export OSSLSIGNCODE_LOG="$work/osslsigncode.log"
printf 'certificate' >"$work/cert.pem"
printf 'key' >"$work/key.pem"
printf 'MZ program' >"$work/Grinpad.exe"

# The time-stamp options of each recorded call, one line per call ("none" for a call without).
timestamp_options() {
    awk -F'|' '{ t = ""; for (i = 1; i <= NF; i++) if ($i == "-ts" || $i == "-t") t = t " " $i " " $(i + 1);
                 print (t == "" ? "none" : substr(t, 2)) }' "$OSSLSIGNCODE_LOG"
}

# 1a. sign.sh alone: unset, empty, and set.
tsa=http://timestamp.example.test/rfc3161
while IFS=';' read -r case setting want; do
    rm -f "$OSSLSIGNCODE_LOG"
    cp "$work/Grinpad.exe" "$work/signed.exe"
    if [ "$setting" = unset ]; then
        env -u GRINPAD_SIGN_TIMESTAMP_URL PATH="$work/bin:$PATH" GRINPAD_SIGN_CERT="$work/cert.pem" \
            GRINPAD_SIGN_KEY="$work/key.pem" "$root/installer/sign.sh" "$work/signed.exe" || fail "sign.sh ($case) failed"
    else
        PATH="$work/bin:$PATH" GRINPAD_SIGN_CERT="$work/cert.pem" GRINPAD_SIGN_KEY="$work/key.pem" \
            GRINPAD_SIGN_TIMESTAMP_URL="$setting" "$root/installer/sign.sh" "$work/signed.exe" || fail "sign.sh ($case) failed"
    fi
    got=$(timestamp_options | tr '\n' ',')
    [ "$got" = "$want," ] || fail "sign.sh ($case): time-stamp options '$got', expected '$want,'"
done <<EOF
no setting;unset;none
empty setting;;none
a server;$tsa;-ts $tsa
EOF

# 1b. Through build-setup.sh and makensis: the program, the uninstaller and the setup.
while IFS=';' read -r case option want; do
    rm -f "$OSSLSIGNCODE_LOG"
    extra=()
    [ -z "$option" ] || extra=(--timestamp-url "$option")
    PATH="$work/bin:$PATH" "$root/installer/build-setup.sh" --makensis "$MAKENSIS" --exe "$work/Grinpad.exe" \
        --version 1.2.3.4 --out "$work/Grinpad-1.2.3.4-Setup.exe" --sign-cert "$work/cert.pem" --sign-key "$work/key.pem" \
        "${extra[@]}" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "build-setup.sh ($case) failed"; continue; }
    got=$(timestamp_options | tr '\n' ',')
    [ "$got" = "$want" ] || fail "build-setup.sh ($case): time-stamp options per signature '$got', expected '$want'"
done <<EOF
no server;;none,none,none,
a server;$tsa;-ts $tsa,-ts $tsa,-ts $tsa,
EOF
if "$root/installer/build-setup.sh" --makensis "$MAKENSIS" --exe "$work/Grinpad.exe" --version 1.2.3.4 \
    --out "$work/Grinpad-1.2.3.4-Setup.exe" --timestamp-url "$tsa" >/dev/null 2>&1; then
    fail "build-setup.sh accepted a time-stamp server with nothing to sign"
fi
echo "time stamps: asked exactly when a server is set, for every signature"

# --- 2. Work folders. A folder the user had, with names the scripts also use.
make_user_folder() {
    rm -rf "$1"
    mkdir -p "$1/a" "$1/second" "$1/payload"
    echo mine >"$1/a/notes.txt"
    echo mine >"$1/second/notes.txt"
    echo mine >"$1/payload/notes.txt"
    echo mine >"$1/a.log"
    echo mine >"$1/release-unsigned.exe"
}
listing() { (cd "$1" && find . -print0 | sort -z | xargs -0 sha256sum 2>/dev/null; find . -type d | sort); }
# A build that cannot start: cmake finds no usable Ninja (a stand-in that fails at once).
mkdir -p "$work/failing-ninja"
printf '#!/bin/sh\necho "ninja: not usable" >&2\nexit 1\n' >"$work/failing-ninja/ninja"
chmod +x "$work/failing-ninja/ninja"
make_user_folder "$work/user"
before=$(listing "$work/user")
# Cases: CASE;COMMAND (run by bash; $U is the user's folder); whether it must succeed.
while IFS=';' read -r case command want; do
    [ -n "$case" ] || continue
    U="$work/user" ROOT="$root" M="$MAKENSIS" W="$work" PATH="$work/failing-ninja:$PATH" bash -c "$command" \
        >"$work/case.log" 2>&1 && rc=0 || rc=$?
    if [ "$want" = succeeds ] && [ "$rc" != 0 ]; then cat "$work/case.log" >&2; fail "$case: exit code $rc"; fi
    if [ "$want" = fails ] && [ "$rc" = 0 ]; then fail "$case: succeeded"; fi
    [ "$(listing "$work/user")" = "$before" ] || fail "$case: the folder given as --work changed: $(ls -R "$work/user")"
done <<'EOF'
build-setup.sh --work, built;"$ROOT/installer/build-setup.sh" --makensis "$M" --exe "$W/Grinpad.exe" --version 1.2.3.4 --out "$W/Grinpad-1.2.3.4-Setup.exe" --work "$U";succeeds
build-setup.sh --work, makensis fails;"$ROOT/installer/build-setup.sh" --makensis false --exe "$W/Grinpad.exe" --version 1.2.3.4 --out "$W/Grinpad-1.2.3.4-Setup.exe" --work "$U";fails
check_reproducible.sh --work, build fails;"$ROOT/tools/check_reproducible.sh" --work "$U";fails
EOF
mkdir -p "$work/tmp"
# Without --work both make their folders beside the setup or in the temporary folder, and
# leave nothing there.
PATH="$work/failing-ninja:$PATH" TMPDIR="$work/tmp" "$root/tools/check_reproducible.sh" >/dev/null 2>&1 &&
    fail "check_reproducible.sh succeeded without Ninja"
[ -z "$(ls -A "$work/tmp")" ] || fail "check_reproducible.sh left $(ls -A "$work/tmp") in the temporary folder"
mkdir -p "$work/out"
"$root/installer/build-setup.sh" --makensis "$MAKENSIS" --exe "$work/Grinpad.exe" --version 1.2.3.4 \
    --out "$work/out/Grinpad-1.2.3.4-Setup.exe" >/dev/null || fail "build-setup.sh without --work failed"
[ "$(ls -A "$work/out")" = Grinpad-1.2.3.4-Setup.exe ] || fail "build-setup.sh left $(ls -A "$work/out") beside the setup"
echo "work folders: only the scripts' own folders are made and removed"

# --- 3. The build command of the setup, with an empty publisher and home page. The command
# ninja would run is run with a recorder standing in for build-setup.sh.
if cmake -S "$root" -B "$work/configured" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DGRINPAD_TESTS=OFF -DGRINPAD_MAKENSIS="$MAKENSIS" \
    -DGRINPAD_PUBLISHER= -DGRINPAD_TEXT_ABOUT_LINK_TARGET= >"$work/configure.log" 2>&1; then
    command=$(ninja -C "$work/configured" -t commands setup | grep -F "$root/installer/build-setup.sh" | tail -n 1)
    cat >"$work/record-arguments" <<'RECORDER'
#!/usr/bin/env bash
for a in "$@"; do printf '[%s]\n' "$a"; done
RECORDER
    chmod +x "$work/record-arguments"
    recorded=$(bash -c "${command//$root\/installer\/build-setup.sh/$work/record-arguments}" | tr -d '\n')
    want='[--publisher][][--url][][--out]'
    [[ $recorded == *"$want"* ]] || fail "setup build command: expected $want in $recorded"
    # Without a publisher there is no winget manifest to write, and the setup builds all the same.
    [[ $recorded != *"[--winget]"* ]] || fail "setup build command: a winget manifest without a publisher: $recorded"
else
    cat "$work/configure.log" >&2
    fail "the project does not configure with an empty publisher and home page"
fi
echo "setup build command: empty publisher and home page stay arguments"

# --- 4. The setup's side picture is Grinpad's own, not NSIS's stock one: the picture that the
# first and last pages show (stored as $PLUGINSDIR/modern-wizard.bmp, whatever its source) is
# resources/setup-side.bmp, byte for byte. 7-Zip reads the setup's contents.
mkdir -p "$work/listed"
if 7z e -y -o"$work/listed" "$work/out/Grinpad-1.2.3.4-Setup.exe" '$PLUGINSDIR/modern-wizard.bmp' >"$work/7z.log" 2>&1 &&
    [ -f "$work/listed/modern-wizard.bmp" ]; then
    if cmp -s "$work/listed/modern-wizard.bmp" "$root/resources/setup-side.bmp"; then
        echo "side picture: the setup's pages show resources/setup-side.bmp"
    else
        fail "the setup's side picture is not resources/setup-side.bmp ($(wc -c <"$work/listed/modern-wizard.bmp") bytes)"
    fi
else
    cat "$work/7z.log" >&2
    fail "7-Zip found no side picture in the setup"
fi

[ "$failures" = 0 ] || { echo "release scripts: $failures failed" >&2; exit 1; }
echo "release scripts: all passed"
