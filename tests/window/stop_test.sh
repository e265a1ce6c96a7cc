#!/usr/bin/env bash
# The Qt window on a virtual X server, driven with xdotool as a user drives
# it, each step waited for on what the window shows:
#
#   stop_test.sh TOLVANE TOLVANE_CLI LOG.isd
#
# starts `TOLVANE LOG.isd`, presses "Recovery" by its access key (Alt+R),
# waits for the title to tell the progress with some QSOs written, presses
# Esc, and waits for the box that ends the run and for the caption to come
# back. The ADIF file beside the log must then hold whole lines, the first
# ones of the whole run's (tolvane-cli's), and fewer. Enter closes the box;
# "End" by its access key (Alt+E) ends the program.
set -euo pipefail
# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"

if [ "$#" -ne 3 ]; then
    echo "usage: stop_test.sh TOLVANE TOLVANE_CLI LOG.isd" >&2
    exit 2
fi
tolvane=$(realpath "$1")
cli=$(realpath "$2")
log=$(realpath "$3")
output="${log%.*}.adi"

workdir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$workdir"
}
trap cleanup EXIT
fail() {
    echo "stop test: FAILED: $*" >&2
    tail -n 20 "$workdir"/*.log >&2 || true
    exit 1
}

start_xvfb "$workdir" || fail "Xvfb did not start"

# The first visible window whose title matches, within SECONDS; empty if none.
wait_for_window() {  # PATTERN SECONDS
    local window
    for _ in $(seq $(($2 * 10))); do
        window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$window" ]; then
            echo "$window"
            return
        fi
        sleep 0.1
    done
}

"$cli" -q "$log" "$workdir/whole.adi" >/dev/null
rm -f "$output"
XDG_RUNTIME_DIR="$workdir" QT_QPA_PLATFORM=xcb "$tolvane" "$log" >"$workdir/tolvane.log" 2>&1 &
tolvane_pid=$!
pids+=("$tolvane_pid")
form=$(wait_for_window '^Tolvane for Logger32$' 60)
[ -n "$form" ] || fail "no window"
xdotool windowfocus --sync "$form"
xdotool key alt+r
progress=$(wait_for_window '^[0-9]+% - [1-9][0-9,]* QSOs?( - [0-9:]+ left)? - Tolvane for Logger32$' 120)
[ -n "$progress" ] || fail "the title told no progress with QSOs written"
echo "stop test: the title told $(xdotool getwindowname "$progress")"
xdotool key Escape
box=$(wait_for_window '^Information$' 120)
[ -n "$box" ] || fail "the stopped run showed no \"Information\" box"
[ -n "$(wait_for_window '^Tolvane for Logger32$' 10)" ] || fail "the caption did not come back"

[ -s "$output" ] || fail "no ADIF file"
[ "$(tail -c 2 "$output" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the ADIF file ends in a line cut in part"
size=$(stat -c %s "$output")
[ "$size" -lt "$(stat -c %s "$workdir/whole.adi")" ] || fail "the run was not stopped before its end"
cmp -s -n "$size" "$output" "$workdir/whole.adi" || fail "the ADIF file is not the start of the whole run's"
echo "stop test: Esc stopped the run after $(grep -c '<EOR>' "$output") QSOs; the ADIF file holds whole lines, the whole run's first"

xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
for _ in $(seq 100); do
    [ -z "$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null || true)" ] && break
    sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null || true)" ] || fail "Enter did not close the box"
xdotool windowfocus --sync "$form"
xdotool key alt+e
for _ in $(seq 100); do
    kill -0 "$tolvane_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$tolvane_pid" 2>/dev/null && fail "\"End\" (Alt+E) did not end the program"
echo "stop test: passed"
