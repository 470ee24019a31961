#!/usr/bin/env bash
# Makes the throwaway code-signing keys of the test builds in DIR (inside the build tree;
# never committed): "publisher", the key the test builds pin first, and "backup", the second
# key they pin. Self-signed, valid for ten years, for code signing only.
#   make_test_keys.sh DIR
set -euo pipefail
dir=${1:?folder for the keys}
mkdir -p "$dir"
for name in publisher backup; do
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
        -subj "/CN=Grinpad Test Publisher/O=Grinpad Tests" -addext "extendedKeyUsage=codeSigning" \
        -keyout "$dir/$name.key.part" -out "$dir/$name.crt.part" >/dev/null 2>&1
    mv -f "$dir/$name.key.part" "$dir/$name.key"
    mv -f "$dir/$name.crt.part" "$dir/$name.crt"
done
