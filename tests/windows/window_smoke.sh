#!/usr/bin/env bash
# Smoke test of tolvane.exe under Wine on a virtual X server: the window is
# found by its title with a client area of 453 x 146, "Recovery" with no
# names set raises the "Error" box, and "End" ends the program.
#
#   window_smoke.sh WINE_RUN PREFIX TOLVANE_EXE [SCREENSHOT.png]
#
# WINE_RUN is cmake/wine-run.sh. Wine draws no frame without a window
# manager, so the X window of Form1 is its client area.
set -euo pipefail

wine_run=$1
prefix=$2
exe=$3
screenshot=${4:-}

workdir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$workdir"
}
trap cleanup EXIT

fail() {
    echo "window smoke test: FAILED: $*" >&2
    exit 1
}

# A display number no other X server holds.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
pids+=("$!")
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done
export DISPLAY=":$display"

"$wine_run" "$prefix" "$exe" >"$workdir/tolvane.log" 2>&1 &
tolvane=$!
pids+=("$tolvane")

find_window() {  # TITLE SECONDS
    timeout "$2" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}

# The middle of a control of the window, from its place in the layout.
click() {  # WINDOW LEFT TOP WIDTH HEIGHT
    xdotool mousemove --window "$1" $(($2 + $4 / 2)) $(($3 + $5 / 2)) click 1
}

form=$(find_window 'Tolvane for Logger32' 60)
[ -n "$form" ] || fail "no window titled \"Tolvane for Logger32\""
size=$(xdotool getwindowgeometry "$form" | sed -n 's/^ *Geometry: //p')
[ "$size" = "453x146" ] || fail "client area is $size, not 453x146"
echo "window smoke test: window found, client area $size"

if [ -n "$screenshot" ]; then
    sleep 1  # let the first paint land
    import -window "$form" "$screenshot"
    echo "window smoke test: wrote $screenshot"
fi

click "$form" 16 104 323 25  # Button3, "Recovery"
box=$(find_window 'Error' 15)
[ -n "$box" ] || fail "\"Recovery\" with no names raised no \"Error\" box"
echo "window smoke test: \"Recovery\" raised the \"Error\" box"

# Real key presses go to the window holding the focus.
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null || true)" ] && break
    sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null || true)" ] || fail "the \"Error\" box did not close"

click "$form" 360 104 75 25  # Button2, "End"
for _ in $(seq 100); do
    kill -0 "$tolvane" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$tolvane" 2>/dev/null && fail "\"End\" did not end the program"
status=0
wait "$tolvane" || status=$?
[ "$status" -eq 0 ] || fail "tolvane.exe exited with $status"
echo "window smoke test: \"End\" ended the program"
echo "window smoke test: passed"
