# Shared helpers of the network tests: loopback servers, a real proxy and throwaway signing
# certificates. Source it; call net_cleanup on exit (it stops what was started here).
# Everything listens on 127.0.0.1 only.

NET_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The processes started here, one id a line: the starters also run in command substitutions,
# whose variables do not reach the caller.
NET_PIDS_FILE=$(mktemp)

net_track() { echo "$1" >>"$NET_PIDS_FILE"; }

net_cleanup() {
    local p
    while read -r p; do kill "$p" 2>/dev/null || true; done <"$NET_PIDS_FILE"
    while read -r p; do
        for _ in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    done <"$NET_PIDS_FILE"
    rm -f "$NET_PIDS_FILE"
}

# Waits until a file exists (up to about 20 s).
net_wait_file() {
    local f=$1
    for _ in $(seq 1 200); do
        [ -s "$f" ] && return 0
        sleep 0.1
    done
    echo "timed out waiting for $f" >&2
    return 1
}

# net_start_server DIR ROOT [PORT [CERT_DIR [TLS_PORT]]]: starts loopback_server.py with its
# state in DIR (port file, request log); prints the port. With CERT_DIR (holding
# localhost.{crt,key}) it also listens for https (on TLS_PORT, or any free port), its port in
# DIR/tls.port, answering other paths as the route written in DIR/tls.route (see
# loopback_server.py).
net_start_server() {
    local dir=$1 root=$2 port=${3:-0} certs=${4:-} tls_port=${5:-0}
    local tls=()
    mkdir -p "$dir"
    rm -f "$dir/port" "$dir/tls.port" "$dir/requests.log"
    [ -z "$certs" ] || tls=(--tls-cert "$certs/localhost.crt" --tls-key "$certs/localhost.key"
        --tls-port "$tls_port" --tls-port-file "$dir/tls.port" --tls-route-file "$dir/tls.route")
    /usr/bin/python3 "$NET_LIB_DIR/loopback_server.py" --port "$port" --port-file "$dir/port" \
        --log "$dir/requests.log" --root "$root" "${tls[@]}" </dev/null >"$dir/server.out" 2>&1 &
    net_track $!
    net_wait_file "$dir/port" || { cat "$dir/server.out" >&2; return 1; }
    cat "$dir/port"
}

net_free_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

net_tinyproxy_bin() {
    if command -v tinyproxy >/dev/null 2>&1; then command -v tinyproxy
    elif [ -x /usr/bin/tinyproxy ]; then echo /usr/bin/tinyproxy
    elif [ -x /usr/sbin/tinyproxy ]; then echo /usr/sbin/tinyproxy
    fi
}

# net_start_tinyproxy DIR USER PASS: a real proxy demanding Basic authentication; prints its port.
net_start_tinyproxy() {
    local dir=$1 user=$2 pass=$3 bin port
    bin=$(net_tinyproxy_bin)
    [ -n "$bin" ] || { echo "tinyproxy is not installed" >&2; return 1; }
    mkdir -p "$dir"
    chmod 0777 "$dir"
    port=$(net_free_port)
    {
        echo "Port $port"
        echo "Listen 127.0.0.1"
        echo "Timeout 60"
        echo "MaxClients 20"
        echo "Allow 127.0.0.1"
        echo "BasicAuth $user $pass"
        echo "ConnectPort 443"
        echo "LogLevel Info"
        echo "LogFile \"$dir/tinyproxy.log\""
        if [ "$(id -u)" -eq 0 ]; then
            echo "User nobody"
            echo "Group nogroup"
        fi
    } >"$dir/tinyproxy.conf"
    "$bin" -d -c "$dir/tinyproxy.conf" </dev/null >"$dir/tinyproxy.out" 2>&1 &
    net_track $!
    for _ in $(seq 1 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
        sleep 0.1
    done
    echo "tinyproxy did not start" >&2
    cat "$dir/tinyproxy.out" >&2
    return 1
}

# net_wait_port PORT: waits until something accepts connections on 127.0.0.1:PORT (up to 20 s).
net_wait_port() {
    for _ in $(seq 1 200); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# net_make_root DIR NAME CN: a throwaway self-signed certificate authority DIR/NAME.{key,crt}.
net_make_root() {
    local dir=$1 name=$2 cn=$3
    mkdir -p "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj "/CN=$cn/O=Grinpad Tests" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -keyout "$dir/$name.key" -out "$dir/$name.crt" >/dev/null 2>&1
}

# net_issue_cert DIR NAME CN ISSUER EXTENSIONS: DIR/NAME.{key,crt} for CN, issued by the
# authority DIR/ISSUER.{key,crt}, with the extensions given as openssl's extension file lines.
net_issue_cert() {
    local dir=$1 name=$2 cn=$3 issuer=$4 extensions=$5
    openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=$cn/O=Grinpad Tests" \
        -keyout "$dir/$name.key" -out "$dir/$name.csr" >/dev/null 2>&1
    printf '%b\n' "$extensions" >"$dir/$name.ext"
    openssl x509 -req -in "$dir/$name.csr" -CA "$dir/$issuer.crt" -CAkey "$dir/$issuer.key" -CAcreateserial \
        -days 2 -sha256 -extfile "$dir/$name.ext" -out "$dir/$name.crt" >/dev/null 2>&1
}

# net_make_test_root DIR: a throwaway certificate authority DIR/root.{key,crt} and, issued by
# it, the certificate of "localhost" for a test server, DIR/localhost.{key,crt}.
net_make_test_root() {
    net_make_root "$1" root "Grinpad Test Root"
    net_issue_cert "$1" localhost localhost root \
        'subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE'
}

# net_trust_test_root ROOT_CRT "$0" "$@": Wine trusts the roots of the host's bundle
# (/etc/ssl/certs/ca-certificates.crt), read by each process. Called first in a script, this
# runs the script again in a private mount namespace in which a copy of that bundle with
# ROOT_CRT added is mounted over it, so that the test's own processes (and only they) trust
# the test root; the machine's bundle is not touched. Returns only in that second run.
net_trust_test_root() {
    local root=$1 bundle=/etc/ssl/certs/ca-certificates.crt
    shift
    if [ "${GRINPAD_NET_TEST_ROOT:-}" = "$root" ]; then return 0; fi
    local copy
    copy=$(mktemp)
    cat "$bundle" "$root" >"$copy"
    local rc=0
    GRINPAD_NET_TEST_ROOT=$root GRINPAD_NET_BUNDLE=$copy unshare -m --propagation private \
        bash -c 'mount --bind "$GRINPAD_NET_BUNDLE" /etc/ssl/certs/ca-certificates.crt && exec "$@"' bash "$@" ||
        rc=$?
    rm -f "$copy" "$NET_PIDS_FILE"
    exit $rc
}

# net_trusting_runner ROOT_CRT DIR RUNNER: writes DIR/run-trusting.sh, which runs RUNNER (the
# build's wine-run.sh) with its arguments in a private mount namespace in which ROOT_CRT is
# trusted as above; prints its path. The process keeps its id through the namespace's set-up,
# so it can be waited for and stopped like RUNNER itself.
net_trusting_runner() {
    local root=$1 dir=$2 runner=$3
    mkdir -p "$dir"
    cat /etc/ssl/certs/ca-certificates.crt "$root" >"$dir/ca-bundle-with-test-root.crt"
    cat >"$dir/run-trusting.sh" <<SCRIPT
#!/usr/bin/env bash
exec unshare -m --propagation private bash -c \
    'mount --bind "\$0" /etc/ssl/certs/ca-certificates.crt && exec "\$@"' "$dir/ca-bundle-with-test-root.crt" "$runner" "\$@"
SCRIPT
    chmod +x "$dir/run-trusting.sh"
    echo "$dir/run-trusting.sh"
}

# net_start_nginx DIR PORT ROOT_FOLDER CERT_DIR: Debian's nginx as the test's own process, serving
# ROOT_FOLDER as /files/ over https on 127.0.0.1:PORT with CERT_DIR/localhost.{crt,key}, and
# answering 407 with "Proxy-Authenticate: Basic" under /asks-proxy-auth/. Every request goes to
# DIR/access.log with the Proxy-Authorization header it carried ("-" for none).
net_start_nginx() {
    local dir=$1 port=$2 root=$3 certs=$4
    mkdir -p "$dir/temp"
    cat >"$dir/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log info;
events { worker_connections 64; }
http {
    log_format grinpad '\$remote_addr "\$request" \$status \$body_bytes_sent proxy_authorization="\$http_proxy_authorization" user_agent="\$http_user_agent"';
    access_log $dir/access.log grinpad;
    client_body_temp_path $dir/temp/body;
    proxy_temp_path $dir/temp/proxy;
    fastcgi_temp_path $dir/temp/fastcgi;
    uwsgi_temp_path $dir/temp/uwsgi;
    scgi_temp_path $dir/temp/scgi;
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:$port ssl;
        server_name localhost;
        ssl_certificate $certs/localhost.crt;
        ssl_certificate_key $certs/localhost.key;
        location /files/ { alias $root/; }
        # A server that itself asks for proxy credentials, as a proxy would.
        location /asks-proxy-auth/ {
            add_header Proxy-Authenticate 'Basic realm="server behind the tunnel"' always;
            return 407;
        }
    }
}
CONF
    nginx -e "$dir/error.log" -p "$dir" -c "$dir/nginx.conf" </dev/null >"$dir/nginx.out" 2>&1 &
    net_track $!
    net_wait_port "$port" || { echo "nginx did not start" >&2; cat "$dir/nginx.out" "$dir/error.log" >&2; return 1; }
}

# net_serve_up_to_date DIR PORT VERSION RUNNER: the update information of a build whose
# update address is https://localhost:PORT/files/version.ini, saying that VERSION is the newest:
# nginx serves it from DIR/feed with a certificate from a throwaway test root (DIR/tls), and
# DIR/tls/run-trusting.sh runs RUNNER trusting that root (see net_trusting_runner).
net_serve_up_to_date() {
    local dir=$1 port=$2 version=$3 runner=$4
    net_make_test_root "$dir/tls"
    net_trusting_runner "$dir/tls/root.crt" "$dir/tls" "$runner" >/dev/null
    mkdir -p "$dir/feed"
    printf '[CurrentVersions]\r\nGrinpad=%s\r\n[DownloadURL]\r\nGrinpad=https://localhost:%s/files/GrinpadSetup.exe\r\n[SetupFile]\r\nGrinpad=GrinpadSetup.exe\r\n' \
        "$version" "$port" >"$dir/feed/version.ini"
    net_start_nginx "$dir/nginx" "$port" "$dir/feed" "$dir/tls"
}

# net_answered DIR: how many requests for the update information the server of
# net_serve_up_to_date DIR has answered with 200.
net_answered() { grep -c '"GET /files/version.ini HTTP/1.[01]" 200 ' "$1/nginx/access.log" 2>/dev/null || true; }

# net_wait_answered DIR COUNT: waits up to 5 s (nginx writes its line just after the answer
# has gone out) for more than COUNT answered requests; on failure shows the server's last
# log lines and returns 1.
net_wait_answered() {
    for _ in $(seq 1 50); do
        [ "$(net_answered "$1")" -gt "$2" ] && return 0
        sleep 0.1
    done
    tail -n 5 "$1/nginx/access.log" "$1/nginx/error.log" >&2 2>/dev/null || true
    return 1
}

# net_start_squid DIR USER PASS: Debian's squid as the test's own process, with two ports:
# one open to all (its port in DIR/open.port) and one that wants Basic authentication of USER
# with PASS (basic_ncsa_auth; its port in DIR/auth.port). It caches nothing, looks up no name
# but from /etc/hosts, and logs each request with its user to DIR/access.log.
net_start_squid() {
    local dir=$1 user=$2 pass=$3 open_port auth_port
    mkdir -p "$dir"
    chmod 0777 "$dir"
    open_port=$(net_free_port)
    auth_port=$(net_free_port)
    while [ "$auth_port" = "$open_port" ]; do auth_port=$(net_free_port); done
    printf '%s:%s\n' "$user" "$(openssl passwd -1 "$pass")" >"$dir/passwd"
    chmod 0644 "$dir/passwd"
    cat >"$dir/squid.conf" <<CONF
http_port 127.0.0.1:$open_port name=open
http_port 127.0.0.1:$auth_port name=auth
pid_filename $dir/squid.pid
cache_log $dir/cache.log
access_log stdio:$dir/access.log squid
logfile_rotate 0
strip_query_terms off
cache deny all
cache_mem 8 MB
coredump_dir $dir
dns_nameservers 127.0.0.1
hosts_file /etc/hosts
shutdown_lifetime 0 seconds
auth_param basic program /usr/lib/squid/basic_ncsa_auth $dir/passwd
auth_param basic realm Grinpad tests
acl open_port myportname open
acl auth_port myportname auth
acl authenticated proxy_auth REQUIRED
acl Safe_ports port 1-65535
acl CONNECT method CONNECT
http_access allow open_port
http_access allow auth_port authenticated
http_access deny all
CONF
    if [ "$(id -u)" -eq 0 ]; then echo "cache_effective_user proxy" >>"$dir/squid.conf"; fi
    squid -N -f "$dir/squid.conf" </dev/null >"$dir/squid.out" 2>&1 &
    net_track $!
    if ! net_wait_port "$open_port" || ! net_wait_port "$auth_port"; then
        echo "squid did not start" >&2
        cat "$dir/squid.out" "$dir/cache.log" >&2
        return 1
    fi
    echo "$open_port" >"$dir/open.port"
    echo "$auth_port" >"$dir/auth.port"
}

# net_make_cert DIR NAME CN: a throwaway self-signed code-signing certificate, DIR/NAME.{key,crt},
# with the names the test builds' own keys have when CN is theirs.
net_make_cert() {
    local dir=$1 name=$2 cn=$3
    mkdir -p "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj "/CN=$cn/O=Grinpad Tests" \
        -addext "extendedKeyUsage=codeSigning" \
        -keyout "$dir/$name.key" -out "$dir/$name.crt" >/dev/null 2>&1
}

# net_sign DIR NAME IN OUT: signs IN with certificate NAME into OUT.
net_sign() {
    local dir=$1 name=$2 in=$3 out=$4
    rm -f "$out"
    osslsigncode sign -certs "$dir/$name.crt" -key "$dir/$name.key" -n "Grinpad test setup" -h sha256 \
        -in "$in" -out "$out" >/dev/null
}

# net_flip_byte FILE OFFSET: changes one byte of a file in place.
net_flip_byte() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
path, offset = sys.argv[1], int(sys.argv[2])
with open(path, "r+b") as f:
    f.seek(offset)
    b = f.read(1)
    f.seek(offset)
    f.write(bytes([b[0] ^ 0xFF]))
PY
}

# net_break_signature FILE: damages the signature embedded in FILE so that no signer can be
# read from it (the start of its PKCS #7 data is overwritten); the program itself still runs.
net_break_signature() {
    /usr/bin/python3 - "$1" <<'PY'
import struct, sys
path = sys.argv[1]
with open(path, "r+b") as f:
    data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    offset, size = struct.unpack_from("<II", data, directories + 4 * 8)
    if size < 64:
        sys.exit("no embedded signature in " + path)
    f.seek(offset + 8)  # past WIN_CERTIFICATE's header
    f.write(b"\0" * 32)
PY
}

# net_make_aia_setups DIR PORT SETUP: setups signed by a certificate whose issuer (an
# intermediate authority of a throwaway root) is not in the signature; the certificate names
# where to fetch it (Authority Information Access), at http://127.0.0.1:PORT/:
#   setup-aia.exe       /files/aia-issuer.crt, which the server answers from DIR/files
#   setup-aia-hang.exe  /hang, which never answers
net_make_aia_setups() {
    local dir=$1 port=$2 exe=$3 certs="$1/certs/aia" name location
    net_make_root "$certs" root "AIA Test Root"
    net_issue_cert "$certs" issuer "AIA Test Issuer" root 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign'
    openssl x509 -in "$certs/issuer.crt" -outform der -out "$dir/files/aia-issuer.crt"
    for name in aia:files/aia-issuer.crt aia-hang:hang; do
        location=${name#*:}
        name=${name%%:*}
        net_issue_cert "$certs" "$name" "AIA Test Signer" issuer \
            "extendedKeyUsage=codeSigning\nauthorityInfoAccess=caIssuers;URI:http://127.0.0.1:$port/$location"
        net_sign "$certs" "$name" "$exe" "$dir/files/setup-$name.exe"
    done
}

# net_make_setups DIR KEYS_DIR SETUP OLDER NEWER: the setups the update tests serve, in
# DIR/files. SETUP is a program whose version resource holds the version announced online,
# OLDER and NEWER programs of an older and of another newer version. KEYS_DIR holds the keys
# the test builds pin ("publisher" and the second key "backup"); DIR/certs gets the others.
#   setup-signed.exe    SETUP signed with the pinned key
#   setup-backup.exe    SETUP signed with the second pinned key
#   setup-samenames.exe SETUP signed with another key in a certificate of the same names
#   setup-other.exe     SETUP signed by another publisher
#   setup-unsigned.exe  SETUP as built
#   setup-tampered.exe  setup-signed.exe with one byte of its code changed
#   setup-appended.exe  setup-signed.exe with one zero byte added at its end
#   setup-older.exe     OLDER signed with the pinned key
#   setup-newer.exe     NEWER signed with the pinned key
net_make_setups() {
    local dir=$1 keys=$2 exe=$3 older=$4 newer=$5 certs="$1/certs" files="$1/files"
    mkdir -p "$files" "$certs"
    cp "$keys"/publisher.crt "$keys"/publisher.key "$keys"/backup.crt "$keys"/backup.key "$certs/"
    net_make_cert "$certs" samenames "Grinpad Test Publisher"
    net_make_cert "$certs" other "Somebody Else"
    cp "$exe" "$files/setup-unsigned.exe"
    net_sign "$certs" publisher "$exe" "$files/setup-signed.exe"
    net_sign "$certs" backup "$exe" "$files/setup-backup.exe"
    net_sign "$certs" samenames "$exe" "$files/setup-samenames.exe"
    net_sign "$certs" other "$exe" "$files/setup-other.exe"
    net_sign "$certs" publisher "$older" "$files/setup-older.exe"
    net_sign "$certs" publisher "$newer" "$files/setup-newer.exe"
    cp "$files/setup-signed.exe" "$files/setup-tampered.exe"
    net_flip_byte "$files/setup-tampered.exe" 1100
    cp "$files/setup-signed.exe" "$files/setup-appended.exe"
    printf '\0' >>"$files/setup-appended.exe"
}
