#!/usr/bin/env bash
# Runs a test program with loopback servers around it, and stops them afterwards:
#   with_servers.sh STATE_DIR KEYS_DIR SETUP_EXE OLDER_EXE NEWER_EXE -- COMMAND [ARGS...]
# Starts the test HTTP server (serving STATE_DIR/files, and https routes that drip their TLS
# records, with the test root's certificate), a second one on port 8080 that
# stands in for a proxy reached on its default port, tinyproxy with Basic authentication,
# Debian's nginx serving the same files over https with a test root made here (trusted by
# this run's processes only), and Debian's squid with an open port and one that wants Basic
# authentication. Makes signed, unsigned and damaged setups from the stand-ins (see
# net_make_setups). The command finds all of it in GRINPAD_TEST_* environment variables.
set -euo pipefail
state=${1:?state directory}
keys=${2:?folder of the pinned test keys}
setup=${3:?setup stand-in}
older=${4:?setup stand-in of an older version}
newer=${5:?setup stand-in of another newer version}
shift 5
[ "${1:-}" = "--" ] && shift

. "$(dirname "$0")/net_lib.sh"

if [ -z "${GRINPAD_NET_TEST_ROOT:-}" ]; then
    rm -rf "$state"
    mkdir -p "$state"
    state=$(cd "$state" && pwd)
    net_make_test_root "$state/tls"
    net_trust_test_root "$state/tls/root.crt" "$0" "$state" "$keys" "$setup" "$older" "$newer" -- "$@"
fi

# ---- in a mount namespace of its own, in which the test root is trusted
trap net_cleanup EXIT
net_make_setups "$state" "$keys" "$setup" "$older" "$newer"

GRINPAD_TEST_HTTP_PORT=$(net_start_server "$state/http" "$state/files" 0 "$state/tls")
GRINPAD_TEST_HTTP_LOG="$state/http/requests.log"
GRINPAD_TEST_DRIP_TLS_PORT=$(cat "$state/http/tls.port")
net_make_aia_setups "$state" "$GRINPAD_TEST_HTTP_PORT" "$setup"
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

GRINPAD_TEST_HTTPS_PORT=$(net_free_port)
net_start_nginx "$state/nginx" "$GRINPAD_TEST_HTTPS_PORT" "$state/files" "$state/tls"
GRINPAD_TEST_NGINX_LOG="$state/nginx/access.log"
net_start_squid "$state/squid" "$GRINPAD_TEST_PROXY_USER" "$GRINPAD_TEST_PROXY_PASS"
GRINPAD_TEST_SQUID_OPEN_PORT=$(cat "$state/squid/open.port")
GRINPAD_TEST_SQUID_AUTH_PORT=$(cat "$state/squid/auth.port")
GRINPAD_TEST_SQUID_LOG="$state/squid/access.log"

export GRINPAD_TEST_HTTP_PORT GRINPAD_TEST_HTTP_LOG GRINPAD_TEST_PROXY8080_LOG GRINPAD_TEST_PROXY_USER \
    GRINPAD_TEST_PROXY_PASS GRINPAD_TEST_PROXY_PORT GRINPAD_TEST_FILES GRINPAD_TEST_TINYPROXY_LOG \
    GRINPAD_TEST_HTTPS_PORT GRINPAD_TEST_NGINX_LOG GRINPAD_TEST_SQUID_OPEN_PORT GRINPAD_TEST_SQUID_AUTH_PORT \
    GRINPAD_TEST_SQUID_LOG GRINPAD_TEST_DRIP_TLS_PORT

"$@"
