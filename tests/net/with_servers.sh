#!/usr/bin/env bash
# Runs a test program with loopback servers around it, and stops them afterwards:
#   with_servers.sh STATE_DIR SETUP_EXE -- COMMAND [ARGS...]
# Starts the test HTTP server (serving STATE_DIR/files), a second one on port 8080 that
# stands in for a proxy reached on its default port, and tinyproxy with Basic
# authentication; makes signed, unsigned and damaged copies of SETUP_EXE with throwaway
# certificates. The command finds all of it in GRINPAD_TEST_* environment variables.
set -euo pipefail
state=${1:?state directory}
setup=${2:?setup program}
shift 2
[ "${1:-}" = "--" ] && shift

. "$(dirname "$0")/net_lib.sh"
trap net_cleanup EXIT

rm -rf "$state"
mkdir -p "$state"
state=$(cd "$state" && pwd)
net_make_setups "$state" "$setup"

GRINPAD_TEST_HTTP_PORT=$(net_start_server "$state/http" "$state/files")
GRINPAD_TEST_HTTP_LOG="$state/http/requests.log"
GRINPAD_TEST_PROXY8080_LOG=""
if port=$(net_start_server "$state/proxy8080" "" 8080 2>/dev/null); then
    GRINPAD_TEST_PROXY8080_LOG="$state/proxy8080/requests.log"
else
    echo "note: port 8080 is taken; the default proxy port case is skipped" >&2
fi
GRINPAD_TEST_PROXY_USER=grinpad-user
GRINPAD_TEST_PROXY_PASS=Secret-Pass-4711
GRINPAD_TEST_PROXY_PORT=$(net_start_tinyproxy "$state/tinyproxy" "$GRINPAD_TEST_PROXY_USER" "$GRINPAD_TEST_PROXY_PASS")
GRINPAD_TEST_FILES="$state/files"
GRINPAD_TEST_TINYPROXY_LOG="$state/tinyproxy/tinyproxy.log"
export GRINPAD_TEST_HTTP_PORT GRINPAD_TEST_HTTP_LOG GRINPAD_TEST_PROXY8080_LOG GRINPAD_TEST_PROXY_USER \
    GRINPAD_TEST_PROXY_PASS GRINPAD_TEST_PROXY_PORT GRINPAD_TEST_FILES GRINPAD_TEST_TINYPROXY_LOG

"$@"
