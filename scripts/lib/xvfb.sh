# Sourced by the scripts and tests that need a display: starts a virtual X
# server of their own and exports DISPLAY.
#
#   start_xvfb WORKDIR [WIDTHxHEIGHTxDEPTH]
#
# The server picks a display number no other server holds and writes it when
# it accepts connections (-displayfd), so two runs side by side on one
# machine never race for a number, and a client started after this returns
# finds the server ready. Its log is WORKDIR/xvfb.log; its process id is
# added to the caller's array `pids` (which the caller's EXIT trap kills) and
# left in XVFB_PID. Returns 1, with the server's log on stderr, when it did
# not start.

start_xvfb() {
    local workdir=$1 screen=${2:-1024x768x24}
    local ready="$workdir/xvfb.display"
    rm -f "$ready"
    mkfifo "$ready"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$ready" >"$workdir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    pids+=("$XVFB_PID")
    # The read ends with the number or, when the server dies first, at the
    # end of the pipe with nothing.
    local display=""
    read -r display <"$ready" || true
    rm -f "$ready"
    if [ -z "$display" ]; then
        echo "start_xvfb: Xvfb did not start:" >&2
        tail -n 20 "$workdir/xvfb.log" >&2 || true
        return 1
    fi
    export DISPLAY=":$display"
}
