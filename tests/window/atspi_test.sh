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
# shellcheck source=scripts/lib/xvfb.sh
source "$here/../../scripts/lib/xvfb.sh"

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

start_xvfb "$workdir" || fail "Xvfb did not start"

# A session bus of this test alone, and the accessibility bus on it.
eval "$(dbus-launch --sh-syntax)"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$workdir/at-spi.log" 2>&1 &
pids+=("$!")

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The window's own settings (its dialogs' folders) stay in the test's folder.
export HOME=$workdir XDG_CONFIG_HOME=$workdir/config
# The server answers from the moment start_xvfb returns (-displayfd), so
# the window is started once.
"$tolvane" "$log" >"$workdir/tolvane.log" 2>&1 &
pids+=("$!")

# Debian's Python, which has pyatspi.
/usr/bin/python3 "$here/atspi_read.py" "$log" || fail "the window read over AT-SPI"
echo "atspi test: passed"
