#!/usr/bin/env bash
# Builds Grinpad.exe and the unsigned setup twice, from two copies of the sources in different
# folders, and compares the results byte for byte. Run it on the commit a release was made
# from. With --release it also checks a published, signed Grinpad.exe: without its Authenticode
# signature it must be byte for byte the Grinpad.exe built here. With --against an existing
# unsigned Windows build folder stands in for the first of the two builds. The builds are made
# in a folder of the script's own inside --work DIR (by default in the temporary folder),
# removed at the end unless --keep is given.
#   tools/check_reproducible.sh [--jobs N] [--work DIR] [--keep] [--against BUILD_DIR]
#                               [--release SIGNED_GRINPAD_EXE]
# The sources are the files of this working tree that git tracks or would track (build
# folders and other ignored files are left out). Needs what the Windows build needs, makensis
# (or MAKENSIS naming it), and osslsigncode for --release. Exits with 0 when everything
# compared is identical, 1 when something differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

jobs=2 work= keep=0 release= against=
while [ $# -gt 0 ]; do
    case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --release) release=$2; shift 2 ;;
    --against) against=$(cd "$2" && pwd); shift 2 ;;
    *) echo "usage: $0 [--jobs N] [--work DIR] [--keep] [--against BUILD_DIR] [--release SIGNED_GRINPAD_EXE]" >&2; exit 2 ;;
    esac
done
[ -z "$release" ] || [ -f "$release" ] || { echo "no such file: $release" >&2; exit 2; }

# The script works in a folder of its own, made inside --work DIR (or the temporary folder),
# and removes only that folder (and DIR, when it made DIR and DIR is left empty).
made_parent=
if [ -z "$work" ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/grinpad-repro.XXXXXX")
else
    if [ ! -d "$work" ]; then
        mkdir -p "$work"
        made_parent=$(cd "$work" && pwd)
    fi
    work=$(mktemp -d "$(cd "$work" && pwd)/grinpad-repro.XXXXXX")
fi
cleanup() {
    if [ "$keep" = 1 ]; then
        echo "kept: $work"
        return
    fi
    rm -rf "$work"
    [ -z "$made_parent" ] || rmdir "$made_parent" 2>/dev/null || true
}
trap cleanup EXIT

copy_sources() {
    local to=$1
    mkdir -p "$to"
    if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$root" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
            tar --null -T - -cf -) | tar -xf - -C "$to"
    else
        (cd "$root" && tar --exclude=./build --exclude=./artifacts -cf - .) | tar -xf - -C "$to"
    fi
}

makensis_args=()
[ -z "${MAKENSIS:-}" ] || makensis_args=("-DGRINPAD_MAKENSIS=$MAKENSIS")

# Two folders of different names and depths, so that no path of the build can hide in the output.
build() {
    local src=$1 out=$2
    copy_sources "$src"
    cmake -S "$src" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw64.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DGRINPAD_TESTS=OFF "${makensis_args[@]}" >"$out.log" 2>&1 &&
        cmake --build "$out" -j "$jobs" --target setup >>"$out.log" 2>&1 ||
        { echo "build in $out failed:" >&2; tail -n 30 "$out.log" >&2; exit 1; }
}
if [ -n "$against" ]; then
    echo "building once in $work, to compare with $against"
    first=$against
else
    echo "building twice in $work"
    build "$work/a/src" "$work/a/build"
    first=$work/a/build
fi
build "$work/second/copy/of/grinpad" "$work/second/out"

version=$(sed -n 's/^project(Grinpad VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
status=0
compare() {
    local name=$1 first=$2 second=$3
    if cmp -s "$first" "$second"; then
        echo "identical  $name  sha256 $(sha256sum "$first" | cut -d' ' -f1)"
    else
        echo "DIFFERENT  $name: $(cmp "$first" "$second" 2>&1 | head -n 1)"
        status=1
    fi
}
compare Grinpad.exe "$first/src/win/Grinpad.exe" "$work/second/out/src/win/Grinpad.exe"
setup=installer/Grinpad-$version-Setup.exe
compare "$(basename "$setup") (unsigned)" "$first/$setup" "$work/second/out/$setup"

if [ -n "$release" ]; then
    osslsigncode remove-signature -in "$release" -out "$work/release-unsigned.exe" >/dev/null ||
        { echo "could not read the signature of $release" >&2; exit 1; }
    compare "$(basename "$release") without its signature" "$work/release-unsigned.exe" "$first/src/win/Grinpad.exe"
fi
[ "$status" = 0 ] && echo "reproducible: the builds are byte for byte the same" || echo "NOT reproducible"
exit "$status"
