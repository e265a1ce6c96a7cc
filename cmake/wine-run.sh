#!/bin/sh
# Runs one Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGS...]
#
# The Wine prefix is made on first use (under a lock, so parallel tests wait
# for it) with the fonts Wine ships copied in. A persistent wineserver is
# started once with its output detached: a wineserver that inherits the
# caller's pipes keeps them open, and ctest would wait on every test.
# `wineserver -k` with the same WINEPREFIX ends it.
set -eu

prefix=$1
shift
case $prefix in
    /*) ;;
    *) prefix=$(pwd)/$prefix ;;  # Wine takes only an absolute prefix
esac

WINEPREFIX=$prefix
WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs them, and their install would ask.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

if command -v wine64 >/dev/null 2>&1; then
    wine=wine64
elif [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
else
    wine=wine
fi
wineserver=wineserver
if ! command -v wineserver >/dev/null 2>&1 && [ -x /usr/lib/wine/wineserver ]; then
    wineserver=/usr/lib/wine/wineserver
fi

# Wine names files in the character set of the Unix locale: a name beyond
# ASCII needs UTF-8, which a bare environment (LANG unset) lacks.
case "$(locale charmap 2>/dev/null)" in
    UTF-8) ;;
    *) LC_ALL=C.UTF-8; export LC_ALL ;;
esac

mkdir -p "$(dirname "$prefix")"
(
    flock 9
    # The server detaches by itself; it finds one already running and leaves
    # it be. Neither it nor wineboot may inherit the lock.
    "$wineserver" -p </dev/null >/dev/null 2>&1 9>&- || true
    if [ ! -f "$prefix/system.reg" ]; then
        "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&-
        fonts="$prefix/drive_c/windows/Fonts"
        mkdir -p "$fonts"
        # Wine does not look at the fonts installed for it system-wide.
        if [ -d /usr/share/wine/fonts ]; then
            cp -f /usr/share/wine/fonts/* "$fonts"/
        fi
    fi
) 9>"$prefix.lock"

# The program's output goes through files: a Wine helper process that the
# program starts (the desktop, a service) may inherit its output and live
# on, and a caller reading a pipe to its end would wait for that helper.
# Only the program itself is waited for.
out=$(mktemp)
err=$(mktemp)
child=
finish() {
    if [ -n "$child" ]; then
        kill "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    cat "$out"
    cat "$err" >&2
    rm -f "$out" "$err"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

"$wine" "$@" >"$out" 2>"$err" &
child=$!
status=0
wait "$child" || status=$?
child=
exit "$status"
