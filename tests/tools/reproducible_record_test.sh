#!/usr/bin/env bash
# The record of verified inputs of tools/check_reproducible.sh, without a real build:
#  1. only a passing check records its inputs as verified; a failing one records nothing and
#     takes back the record it had;
#  2. a recorded tree counts as verified (--verified) until one of the inputs changes: a table
#     of changes, each made alone to a copy of this tree and taken back again, says for each
#     whether the check must run again. The program's source files are no input (the
#     toolchain file keeps them from making the output depend on the time or the folder), so
#     a change there leaves the tree verified, and so does moving the whole tree to another
#     folder; the core's files that the texts' encipherer is built from are inputs (it runs
#     during the build, and what it writes is compiled into the program);
#  3. GRINPAD_REPRO=always asks for the check even when the inputs are verified.
# The toolchain is made of stand-ins here: cmake "builds" by writing the two compared files
# (the same bytes in every folder, or bytes naming the folder, for a build that is not
# reproducible), the cross g++ prints the version it is told to, and the other tools and
# dpkg-query (which knows no package) print fixed answers.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/grinpad-repro-record-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# --- Stand-ins.
mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
set -euo pipefail
case $1 in
--version) echo "cmake version 0.0 (stand-in)" ;;
-S) ;;
--build)
    mkdir -p "$2/src/win" "$2/installer"
    if [ "${STANDIN_BUILD:-same}" = same ]; then echo program; else echo "program built in $2"; fi >"$2/src/win/Grinpad.exe"
    echo setup >"$2/installer/Grinpad-$STANDIN_VERSION-Setup.exe"
    ;;
*) echo "stand-in cmake: unexpected $*" >&2; exit 2 ;;
esac
STANDIN
prefix=$(sed -n 's/^set(GRINPAD_MINGW_PREFIX \([^ )]*\))$/\1/p' "$root/cmake/toolchain-mingw64.cmake")
printf '#!/bin/sh\necho "%s-g++-posix (GCC) ${STANDIN_GXX_VERSION:-12-posix}"\n' "$prefix" >"$work/bin/$prefix-g++-posix"
for tool in "$prefix-gcc-posix" "$prefix-windres" "$prefix-ld" "$prefix-dlltool" makensis ninja c++; do
    printf '#!/bin/sh\necho "%s (stand-in) 1.0"\n' "$tool" >"$work/bin/$tool"
done
printf '#!/bin/sh\nexit 0\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin"/*
export PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache"
export STANDIN_VERSION
STANDIN_VERSION=$(sed -n 's/^project(Grinpad VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
unset GRINPAD_REPRO CFLAGS CXXFLAGS

# --- A copy of what the fingerprint reads in this tree, and a source file and the README for
# the changes that must not count, committed, so that each change can be taken back.
tree="$work/tree"
mkdir -p "$tree"
(cd "$root" && find . \( -path ./build -o -path ./artifacts -o -path ./.git \) -prune -o -type f \
    \( -name CMakeLists.txt -o -name '*.cmake' -o -path './cmake/*' -o -path './resources/*' -o -path './installer/*' \
    -o -path './tools/encipher-host/*' -o -path ./tools/check_reproducible.sh -o -path ./CMakePresets.json \
    -o -path ./README.md -o -path './src/core/*' \) -print0 | tar --null -T - -cf -) | tar -xf - -C "$tree"
git -C "$tree" init -q
git -C "$tree" add -A
git -C "$tree" -c user.name=test -c user.email=test@localhost commit -qm tree
check() { "$tree/tools/check_reproducible.sh" "$@"; }
# The folder the stand-in check compares against: a build that made the same bytes.
against="$work/against"
mkdir -p "$against/src/win" "$against/installer"
echo program >"$against/src/win/Grinpad.exe"
echo setup >"$against/installer/Grinpad-$STANDIN_VERSION-Setup.exe"

# --- 1. What a check records.
check --verified >/dev/null 2>&1 && fail "verified before any check ran"
STANDIN_BUILD=per-folder check --against "$against" --work "$work/w" --record >"$work/check.log" 2>&1 &&
    fail "a check of a build that names its folder passed: $(cat "$work/check.log")"
check --verified >/dev/null 2>&1 && fail "a failing check recorded its inputs as verified"
check --against "$against" --work "$work/w" --record >"$work/check.log" 2>&1 ||
    { cat "$work/check.log" >&2; fail "the stand-in check failed"; }
fingerprint=$(check --fingerprint)
out=$(check --verified) || fail "a passing check recorded nothing"
[[ $out == "$fingerprint "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]* ]] ||
    fail "--verified printed '$out', expected the fingerprint and the date of the check"
echo "record: written by a passing check only"

# --- 2. Which changes make the check run again. Cases: name; bash commands run in the tree
# (with exports for the environment); whether the check must run again.
while IFS=';' read -r case change want; do
    [ -n "$case" ] || continue
    if (cd "$tree" && eval "$change" && "$tree/tools/check_reproducible.sh" --verified) >/dev/null 2>&1; then got=skips; else got=runs; fi
    [ "$got" = "$want" ] || fail "$case: the check $got, expected: $want"
    git -C "$tree" checkout -q -- . && git -C "$tree" clean -qfd
    [ -z "$(git -C "$tree" status --porcelain)" ] || fail "$case: the change could not be taken back"
done <<'EOF'
a CMake file;echo 'add_compile_options(-O0)' >>src/core/CMakeLists.txt;runs
a module under cmake/;echo '# changed' >>cmake/DelayLoad.cmake;runs
the toolchain file;sed -i 's/-Werror=date-time //' cmake/toolchain-mingw64.cmake;runs
the presets;sed -i 's/MinSizeRel/Release/' CMakePresets.json;runs
a resource;printf '\0' >>resources/about.png;runs
a new resource file;echo new >resources/extra.txt;runs
the setup script;echo '# changed' >>installer/Grinpad.nsi;runs
the setup's build script;echo '# changed' >>installer/build-setup.sh;runs
the texts' encipherer;echo '// changed' >>tools/encipher-host/EncipherHost.cpp;runs
this check itself;echo '# changed' >>tools/check_reproducible.sh;runs
the cross compiler's version;export STANDIN_GXX_VERSION=13-posix;runs
compiler flags from the environment;export CXXFLAGS=-O0;runs
a core source the encipherer is built from;echo '// changed' >>src/core/StoredTextsWriter.cpp;runs
a core header the encipherer's sources include;echo '// changed' >>src/core/Errors.h;runs
a program source;echo '// changed' >>src/core/EmoticonCodes.cpp;skips
the README;echo changed >>README.md;skips
EOF
check --verified >/dev/null 2>&1 || fail "with every change taken back, the tree no longer counts as verified"
moved="$work/elsewhere/grinpad"
mkdir -p "$(dirname "$moved")"
cp -a "$tree" "$moved"
"$moved/tools/check_reproducible.sh" --verified >/dev/null 2>&1 || fail "the same tree in another folder does not count as verified"
echo "inputs: each change of the table makes the check run again, or not, as expected"
# The core's files among the inputs: those the encipherer is built from and what they include.
# (Errors.h is reached only through Cipher.cpp's includes.)
core_inputs=$(check --inputs | sed -n 's|^file [0-9a-f]* \(src/core/[^/]*\.[ch]p*\)$|\1|p' | tr '\n' ' ')
for f in Cipher.cpp Cipher.h StoredTextsWriter.cpp StoredTextsWriter.h Errors.h; do
    [[ " $core_inputs" == *" src/core/$f "* ]] || fail "src/core/$f is no input; the core's inputs: $core_inputs"
done
[ "$(tr ' ' '\n' <<<"$core_inputs" | grep -c '\.cpp$')" = 2 ] ||
    fail "core sources the encipherer is not built from are inputs: $core_inputs"
echo "inputs: the core's files that the encipherer is built from, and the headers they include"

# --- 3. Forced.
GRINPAD_REPRO=always check --verified >/dev/null 2>&1 && fail "GRINPAD_REPRO=always: the check was skipped"
echo "GRINPAD_REPRO=always: the check runs"

# A forced check that fails takes the record back.
STANDIN_BUILD=per-folder check --against "$against" --work "$work/w" --record >/dev/null 2>&1 &&
    fail "a check of a build that names its folder passed"
check --verified >/dev/null 2>&1 && fail "a failing check left the record of its inputs"
echo "record: a failing check removes it"

[ "$failures" = 0 ] || { echo "reproducibility record: $failures failed" >&2; exit 1; }
echo "reproducibility record: all passed"
