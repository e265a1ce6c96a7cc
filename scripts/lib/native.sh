# Sourced by the legs that hold another build to the x86-64 tolvane-cli
# (scripts/compare-cli for arm64 and wasm, scripts/windows, scripts/web):
# one native build and one set of test logs serve them all.
#
#   native_cli_and_logs     installs what the build lacks, builds tolvane-cli
#                           and isdgen in $NATIVE_BUILD and makes the logs in
#                           $TEST_LOGS
#
# The logs: realistic, damaged, damaged with a comma as the decimal symbol
# (comma.isd, the only one that needs --decimal-symbol ,), noise, one with a
# bad sector's worth of zeros in the middle (holed.isd), and samples/demo.isd.
# They are the same bytes every time, so they are made again only when
# isdgen was built anew.

# shellcheck source=scripts/lib/apt.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt.sh"
# shellcheck source=scripts/lib/configure.sh
source "$(dirname "${BASH_SOURCE[0]}")/configure.sh"

NATIVE_BUILD=build/native
TEST_LOGS=$NATIVE_BUILD/test-logs

native_cli_and_logs() {
    apt_install_missing native cmake ninja-build g++ libxxhash-dev
    local jobs
    jobs=$(nproc)
    if [ "$jobs" -gt 2 ]; then jobs=2; fi
    configure_build "$NATIVE_BUILD" -S . -B "$NATIVE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_GUI=OFF -DTOLVANE_BUILD_BENCH=OFF
    cmake --build "$NATIVE_BUILD" -j "$jobs" --target tolvane-cli isdgen >/dev/null

    local isdgen=$NATIVE_BUILD/tools/isdgen made=$TEST_LOGS/made-by-isdgen
    if [ -f "$made" ] && [ ! "$isdgen" -nt "$made" ] && [ ! samples/demo.isd -nt "$made" ]; then return 0; fi
    rm -rf "$TEST_LOGS"
    mkdir -p "$TEST_LOGS"
    "$isdgen" -q --kind realistic --seed 21 --size 2M "$TEST_LOGS/realistic.isd"
    "$isdgen" -q --kind damaged --seed 11 --size 2M --damage 15 "$TEST_LOGS/damaged.isd"
    "$isdgen" -q --kind damaged --seed 12 --size 700K --decimal-symbol , "$TEST_LOGS/comma.isd"
    "$isdgen" -q --kind noise --seed 13 --size 1M "$TEST_LOGS/noise.isd"
    "$isdgen" -q --kind realistic --seed 22 --size 2M "$TEST_LOGS/holed.isd"
    dd if=/dev/zero of="$TEST_LOGS/holed.isd" bs=4096 seek=256 count=16 conv=notrunc status=none
    cp samples/demo.isd "$TEST_LOGS/demo.isd"
    touch "$made"
}
