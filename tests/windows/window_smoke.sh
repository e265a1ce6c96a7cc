#!/usr/bin/env bash
# Smoke test of tolvane.exe under Wine on a virtual X server: the window is
# found by its title with a client area of 453 x 146 (at 96 dpi; scaled at
# another), "Recovery" with no names set raises the "Error" box, and "End"
# ends the program. Given a log, it is also chosen with the source "Browse"
# and recovered with "Recovery", and the ADIF file left beside it must equal
# the expected one. Given a keys log, the program is started again with that
# log on its command line, "Recovery" is pressed at once, and keys typed
# during the run must not answer the "Information" box that ends it.
#
#   window_smoke.sh WINE_RUN PREFIX TOLVANE_EXE [--screenshot PNG] [--dpi N]
#                   [--log SOURCE.isd EXPECTED.adi]
#                   [--keys-log SOURCE.isd EXPECTED.adi]
#                   [--decimal-symbol C SET_DECIMAL_SYMBOL_EXE]
#                   [--window-test WIN32_WINDOW_TEST_EXE]
#                   [--completion-screenshot SOURCE.isd PNG]
#
# --window-test runs tests/windows/win32_window_test.cpp on the same
# display: files dropped onto the window, a move to another dpi, and the
# completion's buttons.
#
# --completion-screenshot starts the program with SOURCE on its command
# line, recovers it, and saves a picture of the window with the
# "Information" box that ends the run below it as PNG (on a taller screen,
# where the box fits).
#
# With --dpi the display's resolution is set to N dots per inch (Wine's
# LogPixels) before the window starts, and back to 96 at the end.
#
# With --decimal-symbol the regional decimal symbol is set to C before the
# window starts (and back to "." at the end): the window must read the log
# with C. (Wine keeps the regional settings a program has read, so a change
# made while the window is open cannot be seen under Wine.)
#
# WINE_RUN is cmake/wine-run.sh. Wine draws no frame without a window
# manager, so the X window of the main window is its client area.
set -euo pipefail
# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"

wine_run=$1
prefix=$2
exe=$3
shift 3
screenshot=
log=
expected=
keys_log=
keys_expected=
dpi=96
window_test=
decimal_symbol=
set_decimal_symbol=
completion_log=
completion_png=
while [ $# -gt 0 ]; do
    case $1 in
        --screenshot) screenshot=$2; shift 2 ;;
        --decimal-symbol) decimal_symbol=$2; set_decimal_symbol=$3; shift 3 ;;
        --log) log=$(realpath "$2"); expected=$3; shift 3 ;;
        --keys-log) keys_log=$(realpath "$2"); keys_expected=$3; shift 3 ;;
        --dpi) dpi=$2; shift 2 ;;
        --window-test) window_test=$2; shift 2 ;;
        --completion-screenshot) completion_log=$(realpath "$2"); completion_png=$3; shift 3 ;;
        *) echo "window_smoke.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

workdir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "$set_decimal_symbol" ]; then "$wine_run" "$prefix" "$set_decimal_symbol" . || true; fi
    if [ "$dpi" != 96 ]; then set_dpi 96 || true; fi
    if declare -F restart_wine >/dev/null; then restart_wine; fi
    rm -rf "$workdir"
}
trap cleanup EXIT

fail() {
    echo "window smoke test: FAILED: $*" >&2
    for log in "$workdir"/*.log; do
        echo "--- $(basename "$log") (its end):" >&2
        grep -v ':fixme:' "$log" | tail -n 20 >&2 || true
    done
    exit 1
}

# Wine started after this finds the display ready: one started before it
# would run without a display for good.
start_xvfb "$workdir" ${completion_png:+1024x1024x24} || fail "Xvfb did not start"

# Wine's desktop process holds the display it was started with, and one
# left from programs run without a display would keep the window off the
# screen: the prefix starts afresh here, and is left without it afterwards.
restart_wine() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
}
# The resolution Wine gives its programs (and monitors), in dots per inch.
set_dpi() {  # DPI
    "$wine_run" "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
}
restart_wine
if [ "$dpi" != 96 ]; then
    set_dpi "$dpi" || fail "could not set the resolution to $dpi dpi"
    echo "window smoke test: resolution set to $dpi dpi"
fi
if [ -n "$decimal_symbol" ]; then
    "$wine_run" "$prefix" "$set_decimal_symbol" "$decimal_symbol" || fail "could not set the decimal symbol"
    echo "window smoke test: regional decimal symbol set to \"$decimal_symbol\""
fi
"$wine_run" "$prefix" "$exe" >"$workdir/tolvane.log" 2>&1 &
tolvane=$!
pids+=("$tolvane")

# Polled: `xdotool search --sync` can miss a window that Wine maps late,
# as it does on the first start in a new prefix.
find_window() {  # TITLE SECONDS
    local window
    for _ in $(seq $(($2 * 4))); do
        window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$window" ]; then
            echo "$window"
            return
        fi
        sleep 0.25
    done
}

# A length of the layout (pixels at 96 dpi) at the display's dpi, rounded.
scaled() {  # PIXELS
    echo $((($1 * dpi + 48) / 96))
}

# The middle of a control of the window, from its place in the layout.
click() {  # WINDOW LEFT TOP WIDTH HEIGHT
    xdotool mousemove --window "$1" "$(scaled $(($2 + $4 / 2)))" "$(scaled $(($3 + $5 / 2)))" click 1
}

# Presses Return in a window until it closes (a list that drops down while
# a name is typed takes the first one).
confirm() {  # TITLE
    local window
    for _ in 1 2 3; do
        window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [ -z "$window" ] && return 0
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        sleep 0.3
        xdotool key Return
        for _ in $(seq 20); do
            [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ] && return 0
            sleep 0.1
        done
    done
    fail "the \"$1\" window did not close"
}

form=$(find_window 'Tolvane for Logger32' 60)
[ -n "$form" ] || fail "no window titled \"Tolvane for Logger32\""
size=$(xdotool getwindowgeometry "$form" | sed -n 's/^ *Geometry: //p')
want="$(scaled 453)x$(scaled 146)"
[ "$size" = "$want" ] || fail "client area is $size, not $want at $dpi dpi"
echo "window smoke test: window found, client area $size"

if [ -n "$screenshot" ]; then
    sleep 1  # let the first paint land
    import -window "$form" "$screenshot"
    echo "window smoke test: wrote $screenshot"
fi

click "$form" 16 104 323 25  # "Recovery"
box=$(find_window 'Error' 15)
[ -n "$box" ] || fail "\"Recovery\" with no names raised no \"Error\" box"
echo "window smoke test: \"Recovery\" raised the \"Error\" box"
confirm 'Error'


if [ -n "$log" ]; then
    output="${log%.*}.adi"
    rm -f "$output"
    click "$form" 360 24 75 25  # the source "Browse"
    dialog=$(find_window 'Open' 15)
    [ -n "$dialog" ] || fail "the source \"Browse\" showed no \"Open\" dialog"
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    sleep 0.5
    # Wine shows the Linux root as drive Z:.
    xdotool type --delay 10 "Z:${log//\//\\}"
    sleep 0.5
    confirm 'Open'
    click "$form" 16 104 323 25  # "Recovery"
    [ -n "$(find_window 'Information' 120)" ] || fail "the run showed no \"Information\" box"
    cmp "$output" "$expected" || fail "the window's ADIF file differs from $expected"
    echo "window smoke test: the window recovered $log into the expected ADIF file"
    confirm 'Information'
fi

end_program() {  # the window's "End", and the program must be gone
    click "$form" 360 104 75 25  # "End"
    for _ in $(seq 100); do
        kill -0 "$tolvane" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$tolvane" 2>/dev/null && fail "\"End\" did not end the program"
    local status=0
    wait "$tolvane" || status=$?
    [ "$status" -eq 0 ] || fail "tolvane.exe exited with $status"
}
end_program
echo "window smoke test: \"End\" ended the program"

# `tolvane.exe LOG.isd`, as "Open with" starts it, and "Recovery" pressed.
start_and_recover() {  # LOG NAME (of the program's own log)
    "$wine_run" "$prefix" "$exe" "Z:${1//\//\\}" >"$workdir/$2.log" 2>&1 &
    tolvane=$!
    pids+=("$tolvane")
    form=$(find_window 'Tolvane for Logger32' 60)
    [ -n "$form" ] || fail "no window when started with $1"
    click "$form" 16 104 323 25  # "Recovery"
}

if [ -n "$keys_log" ]; then
    output="${keys_log%.*}.adi"
    rm -f "$output"
    start_and_recover "$keys_log" tolvane-keys
    # What a user may press while waiting; each would close the box. (Esc
    # stops the run, as it is meant to: it is not among them.)
    xdotool key --delay 40 Return space Return space
    [ -z "$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null || true)" ] ||
        fail "the run of $keys_log ended before the keys were typed; a longer log is needed"
    [ -n "$(find_window 'Information' 120)" ] || fail "the run started from the command line showed no \"Information\" box"
    sleep 2
    [ -n "$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null || true)" ] ||
        fail "keys typed during the run closed the \"Information\" box"
    cmp "$output" "$keys_expected" || fail "the ADIF file of $keys_log differs from $keys_expected"
    echo "window smoke test: started with $keys_log, recovered it; keys typed during the run left the box open"
    confirm 'Information'
    end_program
fi
if [ -n "$window_test" ]; then
    "$wine_run" "$prefix" "$window_test" "Z:${workdir//\//\\}" >"$workdir/window-test.log" 2>&1 ||
        { cat "$workdir/window-test.log" >&2; fail "the window in its own test failed"; }
    echo "window smoke test: dropped files fill the names (none during a run); a move to 144 dpi and back lays the window out anew;" \
        "the completion offers the map and its folder, OK the default"
fi
if [ -n "$completion_log" ]; then
    # A copy of its own, whose output lands in the temporary folder.
    shown_log="$workdir/$(basename "$completion_log")"
    cp "$completion_log" "$shown_log"
    start_and_recover "$shown_log" tolvane-completion
    box=$(find_window 'Information' 120)
    [ -n "$box" ] || fail "the run of $completion_log showed no \"Information\" box"
    # Below the window rather than over it (there is no window manager).
    eval "$(xdotool getwindowgeometry --shell "$form")"
    xdotool windowmove "$box" "$X" $((Y + HEIGHT + 24))
    sleep 1  # let the box's first paint land
    # The window and the box together: the screen, trimmed to them.
    import -window root "$workdir/screen.png"
    convert "$workdir/screen.png" -trim +repage "$completion_png"
    echo "window smoke test: wrote $completion_png"
    confirm 'Information'
    end_program
fi
echo "window smoke test: passed"
