#!/usr/bin/env bash
# Runs a GoogleTest program (COMMAND, with any wrapper before it: Wine, the loopback servers)
# and judges it by what it printed and by how it ended, both:
#   passed   GoogleTest's closing summary ("[  PASSED  ] N tests."), no "[  FAILED  ]" line,
#            and exit code 0;
#   skipped  the same, with the skip report's closing line (tests/support/SkipReport.cpp):
#            exit status 77, which the CMake files turn into "Skipped" (SKIP_RETURN_CODE);
#   failed   anything else, with the reason as the last line: exit status 1.
# A program that crashes after its summary (in a static destructor) has printed "[  PASSED  ]"
# all the same; under Wine it may even exit with code 0 then (seen here: a null write in a
# static destructor exited with 5 in four runs of six, with 0 in the others), and so may one
# that dies of a stack overflow. So Wine's own report of an unhandled exception in what the
# program printed ("wine: Unhandled page fault ...") fails it too, whatever its exit code.
#   gtest_verdict.sh COMMAND [ARGS...]
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: gtest_verdict.sh COMMAND [ARGS...]" >&2; exit 2; }
out=$(mktemp "${TMPDIR:-/tmp}/gtest-verdict.XXXXXX")
trap 'rm -f "$out"' EXIT

"$@" 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
# Wine writes carriage returns; GoogleTest's lines are matched without them.
text=$(tr -d '\r' <"$out")

verdict() { echo "test verdict: $*"; }
summary=0 failed=0
grep -q '^\[  PASSED  \] [0-9]* test' <<<"$text" && summary=1
grep -q '^\[  FAILED  \]' <<<"$text" && failed=1
if [ "$failed" = 1 ]; then
    verdict "FAILED: a test failed (exit code $rc)"
    exit 1
fi
if [ "$rc" != 0 ]; then
    verdict "FAILED: the program exited with code $rc$([ "$summary" = 1 ] && echo ' after GoogleTest had reported its tests passed')"
    exit 1
fi
if crash=$(grep -m1 -E '^wine: Unhandled |^Unhandled exception: ' <<<"$text"); then
    verdict "FAILED: Wine reports an unhandled exception (exit code 0 all the same): $crash"
    exit 1
fi
if [ "$summary" = 0 ]; then
    verdict "FAILED: no GoogleTest summary, so the program ended before its tests did (exit code 0)"
    exit 1
fi
if grep -qE '^tests skipped: [0-9]+ of [0-9]+, none failed$' <<<"$text"; then
    verdict "skipped (exit code 0; the skipped tests are named above)"
    exit 77
fi
verdict "passed (summary and exit code 0)"
