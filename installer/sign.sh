#!/usr/bin/env bash
# Signs a Windows program in place with Authenticode (osslsigncode, SHA-256).
#   GRINPAD_SIGN_CERT=cert GRINPAD_SIGN_KEY=key [GRINPAD_SIGN_PASS_FILE=file]
#   [GRINPAD_SIGN_TIMESTAMP_URL=address] sign.sh FILE
# The certificate and key are PEM or DER files; a passphrase for the key is read from a file,
# never from the command line. GRINPAD_SIGN_NAME and GRINPAD_SIGN_URL describe the program in
# the signature. With GRINPAD_SIGN_TIMESTAMP_URL the signature is counter-signed by that RFC 3161
# time-stamp server, so that it stays valid after the certificate expires; without it no
# server is asked and the signature carries no time stamp.
set -euo pipefail
file=${1:?file to sign}
: "${GRINPAD_SIGN_CERT:?certificate}" "${GRINPAD_SIGN_KEY:?private key}"

args=(sign -h sha256 -certs "$GRINPAD_SIGN_CERT" -key "$GRINPAD_SIGN_KEY" -n "${GRINPAD_SIGN_NAME:-Grinpad}")
[ -z "${GRINPAD_SIGN_URL:-}" ] || args+=(-i "$GRINPAD_SIGN_URL")
[ -z "${GRINPAD_SIGN_PASS_FILE:-}" ] || args+=(-readpass "$GRINPAD_SIGN_PASS_FILE")
[ -z "${GRINPAD_SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$GRINPAD_SIGN_TIMESTAMP_URL")

signed="$file.signed"
rm -f "$signed"
osslsigncode "${args[@]}" -in "$file" -out "$signed" >/dev/null
mv -f "$signed" "$file"
