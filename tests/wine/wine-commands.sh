# Sourced by the Wine harness and the test and benchmark scripts: the commands of Debian's
# Wine 8, wherever the package put them.
wine_cmd() {
    if command -v wine64 >/dev/null 2>&1; then echo wine64
    elif [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64
    else echo wine; fi
}
wineserver_cmd() {
    if command -v wineserver >/dev/null 2>&1; then echo wineserver
    elif [ -x /usr/lib/wine/wineserver64 ]; then echo /usr/lib/wine/wineserver64
    else echo /usr/lib/wine/wineserver; fi
}
