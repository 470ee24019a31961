#!/usr/bin/env bash
# Signing: a setup built with a throwaway code-signing certificate (its key protected by a
# passphrase kept in a file) is signed, and so are the Grinpad.exe and unins000.exe it
# installs; the installed program without its signature is byte for byte the build's
# Grinpad.exe, which is how a signed release is matched to its source. A certificate that did
# not sign it does not verify it.
#   installer_signing_e2e.sh WINE_RUN BUILD_DIR BUILD_SETUP MAKENSIS EXE VERSION
set -euo pipefail
WINE_RUN=$1
BUILD_DIR=$2
BUILD_SETUP=$3
MAKENSIS=$4
EXE=$5
VERSION=$6
. "$(dirname "$0")/lib.sh"
e2e_session

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d "$BUILD_DIR/signing.XXXXXX")
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Grinpad'

# Two throwaway signers: the publisher and a stranger.
make_signer() {
    local name=$1 cn=$2
    openssl rand -hex 16 >"$work/$name.pass"
    openssl req -x509 -newkey rsa:2048 -days 2 -subj "/CN=$cn/O=Grinpad Test" \
        -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
        -keyout "$work/$name.key" -passout "file:$work/$name.pass" -out "$work/$name.pem" 2>/dev/null ||
        fail "openssl could not make the $name certificate"
}
make_signer publisher "Grinpad Test Publisher"
make_signer stranger "Someone Else"

setup="$work/Grinpad-$VERSION-Setup.exe"
"$BUILD_SETUP" --makensis "$MAKENSIS" --exe "$EXE" --version "$VERSION" --out "$setup" \
    --sign-cert "$work/publisher.pem" --sign-key "$work/publisher.key" --sign-pass-file "$work/publisher.pass" >/dev/null ||
    fail "the signed setup could not be built"

# Verifies FILE's Authenticode signature against CA and checks the signer's name.
signed_by() {
    local file=$1 ca=$2 cn=$3 out
    out=$(osslsigncode verify -CAfile "$ca" -in "$file" 2>&1) || return 1
    grep -q "Signature verification: ok" <<<"$out" && grep -q "Subject: .*CN=$cn" <<<"$out"
}
signed_by "$setup" "$work/publisher.pem" "Grinpad Test Publisher" || fail "the setup is not signed by the publisher"
signed_by "$setup" "$work/stranger.pem" "Grinpad Test Publisher" && fail "the setup verified against a certificate that did not sign it"
osslsigncode verify -CAfile "$work/publisher.pem" -in "$EXE" >/dev/null 2>&1 && fail "the build's own Grinpad.exe is signed"
echo "setup signed by the publisher, and by nobody else"

# Installed with NSIS's /S into a folder of its own. The setup and the uninstaller get no
# handle of the test's own output, which a Wine process outliving them could keep open.
win_dir='C:\GrinpadSigned'
dir=$("$WINE_RUN" winepath -u "$win_dir" | tr -d '\r')
rm -rf "$dir"
timeout 120 "$WINE_RUN" "$setup" /S "/D=$win_dir" </dev/null >/dev/null 2>&1 || fail "the signed setup failed ($?)"
[ -f "$dir/Grinpad.exe" ] || fail "the signed setup installed nothing in $dir"
for f in Grinpad.exe unins000.exe; do
    signed_by "$dir/$f" "$work/publisher.pem" "Grinpad Test Publisher" || fail "the installed $f is not signed"
done
osslsigncode remove-signature -in "$dir/Grinpad.exe" -out "$work/unsigned.exe" >/dev/null
cmp -s "$work/unsigned.exe" "$EXE" || fail "the signed Grinpad.exe is not the build's Grinpad.exe plus a signature"
echo "installed Grinpad.exe and unins000.exe signed; without its signature Grinpad.exe is the build's"

# The signed uninstaller removes it again (it runs where it is and returns when it is done).
timeout 60 "$WINE_RUN" "$dir/unins000.exe" /S </dev/null >/dev/null 2>&1 || fail "the silent uninstaller failed ($?)"
for _ in $(seq 1 150); do [ -e "$dir" ] || break; sleep 0.2; done
[ -e "$dir" ] && fail "the silent uninstall left $dir"
"$WINE_RUN" reg query "$UNINSTALL_KEY" >/dev/null 2>&1 && fail "the silent uninstall left the Apps & Features entry"
echo "signing: 3 passed, 0 failed"
