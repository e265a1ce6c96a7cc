# Sourced by the scripts: configures a build folder, afresh when what it was
# configured with has changed since.
#
#   configure_build DIR CMAKE-ARGUMENT...    e.g. configure_build build/arm64 --preset arm64
#
# CMake keeps a cache in each build folder and, configured again, keeps what
# a preset or an option set before and no longer sets (a toolchain, a
# variable taken away, TOLVANE_WERROR, which follows CI at the first
# configure only). So the arguments, the presets, the toolchain files and
# whether CI is set are kept as one digest in the folder; a folder configured
# otherwise, or by hand, is configured with --fresh, and one whose digest
# holds is left to the build, which configures again by itself when a
# CMakeLists.txt changed.

configure_build() {
    local dir=$1
    shift
    local stamp="$dir/tolvane-configured-with"
    local digest
    digest=$({
        printf '%s\n' "$@" "CI=${CI:-}"
        # The toolchain files: the ones that name the system they build for.
        cat CMakePresets.json $(grep -l CMAKE_SYSTEM_NAME cmake/*.cmake)
    } | sha256sum | cut -d' ' -f1)
    if [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$digest" ]; then return 0; fi
    if [ -f "$dir/CMakeCache.txt" ]; then echo "configure: $dir afresh (configured otherwise before)" >&2; fi
    rm -f "$stamp"
    cmake --fresh "$@" >/dev/null
    echo "$digest" >"$stamp"
}
