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

# net_start_server DIR ROOT [PORT]: starts loopback_server.py with its state in DIR (port
# file, request log); prints the port.
net_start_server() {
    local dir=$1 root=$2 port=${3:-0}
    mkdir -p "$dir"
    rm -f "$dir/port" "$dir/requests.log"
    /usr/bin/python3 "$NET_LIB_DIR/loopback_server.py" --port "$port" --port-file "$dir/port" \
        --log "$dir/requests.log" --root "$root" </dev/null >"$dir/server.out" 2>&1 &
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

# net_make_cert DIR NAME CN: a throwaway self-signed code-signing certificate, DIR/NAME.{key,crt}.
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

# net_make_setups DIR UNSIGNED_EXE: the setups the update tests serve, in DIR/files:
#   setup-signed.exe   signed with "publisher"
#   setup-renewed.exe  signed with "renewed" (same subject and issuer, a new key)
#   setup-other.exe    signed with "other" (another publisher)
#   setup-unsigned.exe the program as built
#   setup-tampered.exe setup-signed.exe with one byte of its code changed
#   setup-appended.exe setup-signed.exe with one zero byte added at its end
net_make_setups() {
    local dir=$1 exe=$2 certs="$1/certs" files="$1/files"
    mkdir -p "$files"
    net_make_cert "$certs" publisher "Grinpad Test Publisher"
    net_make_cert "$certs" renewed "Grinpad Test Publisher"
    net_make_cert "$certs" other "Somebody Else"
    cp "$exe" "$files/setup-unsigned.exe"
    net_sign "$certs" publisher "$exe" "$files/setup-signed.exe"
    net_sign "$certs" renewed "$exe" "$files/setup-renewed.exe"
    net_sign "$certs" other "$exe" "$files/setup-other.exe"
    cp "$files/setup-signed.exe" "$files/setup-tampered.exe"
    net_flip_byte "$files/setup-tampered.exe" 1100
    cp "$files/setup-signed.exe" "$files/setup-appended.exe"
    printf '\0' >>"$files/setup-appended.exe"
}
