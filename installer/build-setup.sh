#!/usr/bin/env bash
# Builds Grinpad's setup program.
#   build-setup.sh --exe Grinpad.exe --version 1.0.0.115 --out Grinpad-1.0.0.115-Setup.exe
#                  [--makensis PATH] [--publisher TEXT] [--url ADDRESS] [--work DIR]
#                  [--sign-cert CERT --sign-key KEY [--sign-pass-file FILE]
#                   [--timestamp-url ADDRESS]]
#                  [--winget DIR --download-url FOLDER_ADDRESS [--license TEXT]
#                   [--winget-id PUBLISHER.PACKAGE]]
# With a certificate and key (PEM or DER; the key's passphrase, if any, in a file), Grinpad.exe,
# the uninstaller and the setup are signed with Authenticode by sign.sh, and counter-signed by
# the time-stamp server at --timestamp-url when one is given. Without them nothing is signed
# and two builds of the same sources give the same setup, byte for byte.
# With --winget, the winget manifest of the setup as built (signed, if it is) is written under
# DIR/manifests/ by tools/write_winget_manifest.py: the setup is published in the folder at
# --download-url, and --license is the licence winget shows (default "Proprietary").
# The script works in a folder of its own that it makes inside DIR (by default next to the
# setup) and removes afterwards; nothing else in DIR is touched.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

exe= version= out= makensis=makensis publisher=Grinpad url= workdir=
cert= key= passfile= tsurl=
winget= download_url= license=Proprietary winget_id=
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || { echo "build-setup.sh: $1 needs a value" >&2; exit 2; }
    case $1 in
    --exe) exe=$2 ;;
    --version) version=$2 ;;
    --out) out=$2 ;;
    --makensis) makensis=$2 ;;
    --publisher) publisher=$2 ;;
    --url) url=$2 ;;
    --work) workdir=$2 ;;
    --sign-cert) cert=$2 ;;
    --sign-key) key=$2 ;;
    --sign-pass-file) passfile=$2 ;;
    --timestamp-url) tsurl=$2 ;;
    --winget) winget=$2 ;;
    --download-url) download_url=$2 ;;
    --license) license=$2 ;;
    --winget-id) winget_id=$2 ;;
    *) echo "build-setup.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift 2
done
[ -n "$exe" ] && [ -n "$version" ] && [ -n "$out" ] || { echo "build-setup.sh: --exe, --version and --out are required" >&2; exit 2; }
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "build-setup.sh: version must be four numbers joined by dots: $version" >&2; exit 2; }
if [ -n "$cert" ] || [ -n "$key" ]; then
    [ -f "$cert" ] && [ -f "$key" ] || { echo "build-setup.sh: signing needs both --sign-cert and --sign-key" >&2; exit 2; }
elif [ -n "$tsurl" ]; then
    echo "build-setup.sh: --timestamp-url needs a certificate to sign with" >&2; exit 2
fi
[ -z "$winget" ] || [ -n "$download_url" ] || { echo "build-setup.sh: --winget needs the --download-url of the setup's folder" >&2; exit 2; }

absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
out=$(absolute "$out")
[ -z "$cert" ] || { cert=$(absolute "$cert"); key=$(absolute "$key"); }
[ -z "$passfile" ] || passfile=$(absolute "$passfile")
[ -n "$workdir" ] || workdir=$(dirname "$out")
[ -d "$workdir" ] || { echo "build-setup.sh: no such folder: $workdir" >&2; exit 2; }
work=$(mktemp -d "$workdir/grinpad-setup.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/payload"

# What the setup installs, gathered in one folder; the program is signed there, if at all, and
# the uninstaller made there (and signed while it is made).
cp "$exe" "$work/payload/Grinpad.exe"
cp "$root/resources/LICENSE-Apache-2.0.txt" "$root/resources/NOTICE-emoticons.txt" "$work/payload/"

defines=(
    "-DVERSION=$version"
    "-DPUBLISHER=$publisher"
    "-DABOUT_URL=$url"
    "-DPAYLOAD=$work/payload"
    "-DICON=$root/resources/grinpad.ico"
    "-DSIDE_PICTURE=$root/resources/setup-side.bmp"
    "-DOUTFILE=$out"
)
if [ -n "$cert" ]; then
    export GRINPAD_SIGN_CERT=$cert GRINPAD_SIGN_KEY=$key GRINPAD_SIGN_PASS_FILE=$passfile
    export GRINPAD_SIGN_NAME=Grinpad GRINPAD_SIGN_URL=$url GRINPAD_SIGN_TIMESTAMP_URL=$tsurl
    "$here/sign.sh" "$work/payload/Grinpad.exe"
    defines+=("-DSIGNER=$here/sign.sh")
fi

# The uninstaller first: the setup installs it as one of its files. makensis writes its own
# temporary files: keep them out of shared folders.
uninstaller_defines=("${defines[@]}")
uninstaller_defines=("${uninstaller_defines[@]/#-DOUTFILE=*/-DOUTFILE=$work/payload/unins000.exe}")
TMPDIR=$work "$makensis" -V2 -WX -INPUTCHARSET UTF8 "${uninstaller_defines[@]}" "$here/Uninstall.nsi"
TMPDIR=$work "$makensis" -V2 -WX -INPUTCHARSET UTF8 "${defines[@]}" "$here/Grinpad.nsi"
echo "setup written: $out"
if [ -n "$winget" ]; then
    mkdir -p "$winget"
    python3 "$root/tools/write_winget_manifest.py" --setup "$out" --version "$version" --publisher "$publisher" \
        --home-page "$url" --download-url "$download_url" --license "$license" --package-id "$winget_id" \
        --nsh "$here/Shared.nsh" --out "$winget" ||
        { rm -f "$out"; echo "build-setup.sh: no winget manifest could be written; the setup is removed" >&2; exit 1; }
fi
