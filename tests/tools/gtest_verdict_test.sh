#!/usr/bin/env bash
# tests/support/gtest_verdict.sh on stand-ins for a GoogleTest program: what each printed and
# its exit code, and the verdict's exit status (0 passed, 77 skipped, 1 failed).
set -uo pipefail
verdict="$(cd "$(dirname "$0")/../.." && pwd)/tests/support/gtest_verdict.sh"
failures=0
passed='[==========] 3 tests from 1 test suite ran. (5 ms total)\n[  PASSED  ] 3 tests.\n'
skipped='[  SKIPPED ] Suite.Case: no route\ntests skipped: 1 of 3, none failed\n'
crash='wine: Unhandled page fault on write access to 0000000000000000 at address 0000000140002A42 (thread 0118), starting debugger...\n'
# Cases: name; what the stand-in prints (printf format); its exit code; the verdict wanted.
while IFS=';' read -r case output code want; do
    [ -n "$case" ] || continue
    got=0
    out=$("$verdict" bash -c "printf '$output'; exit $code" 2>&1) || got=$?
    if [ "$got" = "$want" ]; then
        echo "ok: $case ($got): ${out##*$'\n'}"
    else
        echo "FAIL: $case: verdict $got, wanted $want; it printed:" >&2
        echo "$out" >&2
        failures=$((failures + 1))
    fi
done <<EOF
summary and exit code 0;$passed;0;0
summary with carriage returns (Wine);${passed//\\n/\\r\\n};0;0
a crash after the summary, exit code 5;$passed$crash;5;1
a crash after the summary, exit code 0;$passed$crash;0;1
a failed test, exit code 1;[  FAILED  ] Suite.Case\n$passed;1;1
a failed test, exit code 0;[  FAILED  ] Suite.Case\n$passed;0;1
no summary, exit code 0 (died early);[ RUN      ] Suite.Case\n;0;1
skipped tests, exit code 0;$passed$skipped;0;77
skipped tests, then a crash;$passed$skipped$crash;0;1
skipped tests, exit code 3;$passed$skipped;3;1
EOF
[ "$failures" = 0 ] || { echo "gtest verdict: $failures failed" >&2; exit 1; }
echo "gtest verdict: all passed"
