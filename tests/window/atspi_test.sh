#!/usr/bin/env bash
# The Qt window read over the AT-SPI bus, as the Orca screen reader reads it,
# on a virtual X server:
#
#   atspi_test.sh TOLVANE LOG.isd
#
# starts a session bus and the accessibility bus, then `TOLVANE LOG.isd` (the
# window with the log's name filled in, as "Open with" starts it) with Qt's
# accessibility on, and runs tests/window/atspi_read.py against it. The
# output file is written beside the log.
set -euo pipefail

if [ "$#" -ne 2 ]; then
    echo "usage: atspi_test.sh TOLVANE LOG.isd" >&2
    exit 2
fi
tolvane=$(realpath "$1")
log=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

workdir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "${DBUS_SESSION_BUS_PID:-}" ]; then kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true; fi
    rm -rf "$workdir"
}
trap cleanup EXIT
fail() {
    echo "atspi test: FAILED: $*" >&2
    for output in "$workdir"/*.log; do
        echo "--- $(basename "$output"):" >&2
        tail -n 20 "$output" >&2 || true
    done
    exit 1
}

display=80
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
pids+=("$!")
export DISPLAY=":$display"
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"

# A session bus of this test alone, and the accessibility bus on it.
eval "$(dbus-launch --sh-syntax)"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$workdir/at-spi.log" 2>&1 &
pids+=("$!")

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The window's own settings (its dialogs' folders) stay in the test's folder.
export HOME=$workdir XDG_CONFIG_HOME=$workdir/config
# A freshly started Xvfb has been seen to refuse the window's first
# connection although it answered xdotool: a window that ends at once is
# started again, a few times.
for _ in 1 2 3 4 5; do
    "$tolvane" "$log" >"$workdir/tolvane.log" 2>&1 &
    tolvane_pid=$!
    pids+=("$tolvane_pid")
    sleep 1
    kill -0 "$tolvane_pid" 2>/dev/null && break
done

# Debian's Python, which has pyatspi.
/usr/bin/python3 "$here/atspi_read.py" "$log" || fail "the window read over AT-SPI"
echo "atspi test: passed"
