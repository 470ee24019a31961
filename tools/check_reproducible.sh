#!/usr/bin/env bash
# Builds Grinpad.exe and the unsigned setup twice, from two copies of the sources in different
# folders, and compares the results byte for byte. Run it on the commit a release was made
# from. With --release it also checks a published, signed Grinpad.exe: without its Authenticode
# signature it must be byte for byte the Grinpad.exe built here. With --against an existing
# unsigned Windows build folder stands in for the first of the two builds. The builds are made
# in a folder of the script's own inside --work DIR (by default in the temporary folder),
# removed at the end unless --keep is given.
#   tools/check_reproducible.sh [--jobs N] [--work DIR] [--keep] [--against BUILD_DIR]
#                               [--release SIGNED_GRINPAD_EXE] [--record]
#   tools/check_reproducible.sh --fingerprint | --inputs | --verified
# The sources are the files of this working tree that git tracks or would track (build
# folders and other ignored files are left out). Needs what the Windows build needs, makensis
# (or MAKENSIS naming it), and osslsigncode for --release. Exits with 0 when everything
# compared is identical, 1 when something differs.
#
# Verified inputs. The check's outcome depends on the toolchain and on the build's own rules,
# not on what the program's sources say: the cross build compiles with -Werror=date-time and
# maps its source and build folders out of __FILE__ and debug paths (see
# cmake/toolchain-mingw64.cmake), so no source can make the output depend on the time or the
# folder. One program of the build runs during the build: the texts' encipherer, built from
# tools/encipher-host and a few files of the core by the build machine's compiler (with the
# same flags), writes a header that is compiled into the program. What it writes depends on
# what those files do when it runs (a random number, the time, the folder it runs in), which
# no flag can hold, so those files are inputs. The fingerprint is the SHA-256 of the inputs
# (--inputs prints them):
#   - the toolchain's identity: what the mingw-w64 gcc, g++, windres, ld and dlltool, makensis,
#     cmake, ninja and the build machine's c++ (which builds the texts' encipherer) print as
#     their versions, and the Debian package versions of the cross toolchain, its run-time
#     libraries and headers, and NSIS;
#   - the environment variables that CMake takes compiler flags from (CFLAGS and the like);
#   - every CMakeLists.txt and *.cmake file, everything under cmake/ and resources/ and
#     installer/, CMakePresets.json, the texts' encipherer (tools/encipher-host) with the
#     files of the core it is built from (encipher_core_files) and this script.
# With --record a passing check writes a record of its fingerprint outside the working tree,
# in ${XDG_CACHE_HOME:-$HOME/.cache}/grinpad/reproducible/FINGERPRINT, and a failing one
# removes it. --verified prints "FINGERPRINT DATE" and exits with 0 when the inputs as they
# are now have such a record, and exits with 1 when they have none, or when GRINPAD_REPRO is
# "always" (the test command runs the check only then).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage="usage: $0 [--jobs N] [--work DIR] [--keep] [--against BUILD_DIR] [--release SIGNED_GRINPAD_EXE] [--record]
       $0 --fingerprint | --inputs | --verified"
jobs=2 work= keep=0 release= against= record=0 query=
while [ $# -gt 0 ]; do
    case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --release) release=$2; shift 2 ;;
    --against) against=$(cd "$2" && pwd); shift 2 ;;
    --record) record=1; shift ;;
    --fingerprint | --inputs | --verified) query=${1#--}; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
done
[ -z "$release" ] || [ -f "$release" ] || { echo "no such file: $release" >&2; exit 2; }

# The files of the working tree, NUL-separated, as paths relative to it: what git tracks or
# would track, or without git everything but the build and artifacts folders. With git,
# PATHSPEC... narrows the list down (without, the caller picks).
source_files() {
    if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$root" && git ls-files -z --cached --others --exclude-standard -- "$@" |
            while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done)
    else
        (cd "$root" && find . \( -path ./build -o -path ./artifacts -o -path ./.git \) -prune -o \( -type f -o -type l \) -print0 |
            while IFS= read -r -d '' f; do printf '%s\0' "${f#./}"; done)
    fi
}

# The portable core's files that the texts' encipherer is built from, one a line: the sources
# that tools/encipher-host/CMakeLists.txt names (${GRINPAD_CORE_DIR}/NAME.cpp), and every
# header of the core that they or the encipherer's own sources include, followed through the
# headers' own includes.
encipher_core_files() {
    local core=src/core todo=() seen=" " f name
    while IFS= read -r name; do todo+=("$core/$name"); done < <(
        grep -o '\${GRINPAD_CORE_DIR}/[A-Za-z0-9_.-]*\.cpp' "$root/tools/encipher-host/CMakeLists.txt" | sed 's|.*/||')
    for f in "$root"/tools/encipher-host/*.cpp; do todo+=("${f#"$root"/}"); done
    while [ ${#todo[@]} -gt 0 ]; do
        f=${todo[0]}
        todo=("${todo[@]:1}")
        case $seen in *" $f "*) continue ;; esac
        seen+="$f "
        [ -f "$root/$f" ] || continue
        case $f in "$core"/*) echo "$f" ;; esac
        while IFS= read -r name; do
            [ -f "$root/$core/$name" ] && todo+=("$core/$name")
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$root/$f")
    done
}

# What the fingerprint is made of (see the top of this file), one item a line.
fingerprint_inputs() {
    local prefix tool f
    prefix=$(sed -n 's/^set(GRINPAD_MINGW_PREFIX \([^ )]*\))$/\1/p' "$root/cmake/toolchain-mingw64.cmake")
    echo "grinpad reproducibility inputs, format 1"
    # Each tool's first line (the rest is copyright and licence text), under a fixed name: the
    # same tool may be named by its path in one run and found on PATH in another.
    for tool in "gcc:$prefix-gcc-posix --version" "g++:$prefix-g++-posix --version" "windres:$prefix-windres --version" \
        "ld:$prefix-ld --version" "dlltool:$prefix-dlltool --version" "makensis:${MAKENSIS:-makensis} -VERSION" \
        "cmake:cmake --version" "ninja:ninja --version" "build machine's c++:c++ --version"; do
        echo "tool ${tool%%:*}: $(${tool#*:} 2>&1 </dev/null | head -n 1 || true)"
    done
    if command -v dpkg-query >/dev/null 2>&1; then
        local packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix-runtime
            gcc-mingw-w64-base binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev mingw-w64-common nsis nsis-common)
        local installed
        installed=$(dpkg-query -W -f '${Package} ${Version}\n' "${packages[@]}" 2>/dev/null || true)
        awk -v list="${packages[*]}" '{ version[$1] = $2 }
            END { n = split(list, p, " "); for (i = 1; i <= n; i++) print "package " p[i] ": " (p[i] in version ? version[p[i]] : "not installed") }' <<<"$installed"
    fi
    for f in CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS RCFLAGS; do
        echo "environment $f: ${!f-(not set)}"
    done
    local encipher_core
    mapfile -t encipher_core < <(encipher_core_files)
    source_files ':(glob)**/CMakeLists.txt' ':(glob)**/*.cmake' CMakePresets.json cmake resources installer \
        tools/encipher-host tools/check_reproducible.sh "${encipher_core[@]}" | while IFS= read -r -d '' f; do
        case $f in
        CMakeLists.txt | */CMakeLists.txt | *.cmake | CMakePresets.json | cmake/* | resources/* | installer/* | \
            tools/encipher-host/* | tools/check_reproducible.sh)
            printf '%s\0' "$f" ;;
        *) if printf '%s\n' "${encipher_core[@]}" | grep -qxF -- "$f"; then printf '%s\0' "$f"; fi ;;
        esac
    done | (cd "$root" && xargs -0 -r sha256sum --) | sed 's/^\\\?\([0-9a-f]*\)  /file \1 /' | LC_ALL=C sort -k3
}
fingerprint() { fingerprint_inputs | sha256sum | cut -d' ' -f1; }
records=${XDG_CACHE_HOME:-$HOME/.cache}/grinpad/reproducible

case $query in
fingerprint) fingerprint; exit 0 ;;
inputs) fingerprint_inputs; exit 0 ;;
verified)
    fp=$(fingerprint)
    [ "${GRINPAD_REPRO:-}" != always ] || { echo "$fp: the check is asked for (GRINPAD_REPRO=always)" >&2; exit 1; }
    [ -f "$records/$fp" ] || { echo "$fp: no verified run of these inputs in $records" >&2; exit 1; }
    echo "$fp $(sed -n 's/^verified //p' "$records/$fp" | head -n 1)"
    exit 0
    ;;
esac
# The inputs as they are when the check starts are the ones it verifies.
[ "$record" = 0 ] || fp=$(fingerprint)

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
    local status=$?
    # A check that did not pass leaves no record of these inputs behind.
    if [ "$record" = 1 ] && [ "$status" != 0 ]; then rm -f "$records/$fp"; fi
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
    source_files | (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$to"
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
if [ "$status" != 0 ]; then
    echo "NOT reproducible"
    exit "$status"
fi
echo "reproducible: the builds are byte for byte the same"
if [ "$record" = 1 ]; then
    mkdir -p "$records"
    {
        echo "verified $(date -u '+%Y-%m-%d %H:%M UTC')"
        echo "commit $(git -C "$root" rev-parse HEAD 2>/dev/null || echo unknown)"
        echo "Grinpad.exe sha256 $(sha256sum <"$first/src/win/Grinpad.exe" | cut -d' ' -f1)"
        echo "inputs:"
        fingerprint_inputs
    } >"$records/$fp.new"
    mv "$records/$fp.new" "$records/$fp"
    echo "recorded as verified: $records/$fp"
fi
