# Shared helpers of the end-to-end scripts. Source it after setting WINE_RUN (the build's
# wine-run.sh) and BUILD_DIR.

# DISPLAY of the build's Xvfb, for xdotool and ImageMagick.
e2e_display() {
    DISPLAY=$(cat "$BUILD_DIR/wine/display")
    export DISPLAY
}

# Writes the options a test run starts with (REG_DWORD values under the program's key).
e2e_set_options() {
    local name value
    for pair in "$@"; do
        name=${pair%%=*}
        value=${pair#*=}
        "$WINE_RUN" reg add 'HKCU\Software\Grinpad\Options' /v "$name" /t REG_DWORD /d "$value" /f >/dev/null 2>&1 ||
            { echo "could not set $name" >&2; return 1; }
    done
}

e2e_reset_settings() {
    "$WINE_RUN" reg delete 'HKCU\Software\Grinpad' /f >/dev/null 2>&1 || true
}

# Waits until wininfo reports a window for the title (and, with a second argument "visible",
# a visible one). Prints its line.
e2e_wait_window() {
    local title=$1 want=${2:-any} line
    for _ in $(seq 1 150); do
        line=$("$WINE_RUN" "$WININFO" "$title" 2>/dev/null | tr -d '\r' | head -n 1)
        if [ -n "$line" ]; then
            if [ "$want" != visible ] || [ "$(echo "$line" | cut -d' ' -f2)" = 1 ]; then
                echo "$line"
                return 0
            fi
        fi
        sleep 0.2
    done
    return 1
}

# The X window of Wine's virtual desktop.
e2e_desktop_window() {
    xdotool search --name 'Wine desktop' 2>/dev/null | head -n 1
}
