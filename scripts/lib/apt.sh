# Sourced by the scripts: installs with apt the Debian packages named that
# are missing, and does nothing (apt is not run) when all are present.
#
#   apt_install_missing LABEL PACKAGE...
#
# LABEL starts the line that says what is installed (on stderr). apt waits up
# to ten minutes for a lock another apt holds (a second leg, an unattended
# upgrade), instead of failing at once.

apt_install_missing() {
    local label="$1"
    shift
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    echo "$label: installing ${missing[*]}" >&2
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
    local options=(-o DPkg::Lock::Timeout=600)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${options[@]}" update -qq >&2
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${options[@]}" install -y -qq --no-install-recommends \
        "${missing[@]}" >&2
}
