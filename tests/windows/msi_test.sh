#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix of its own, as a user
# meets it, and what a screen reader is told about the window:
#
#   msi_test.sh WINE_RUN PREFIX MSI OLDER_MSI ACCESSIBILITY_TEST_EXE LOG
#
# MSI is the installer of this version, OLDER_MSI the same programs under a
# lower product version; LOG a small .isd log. PREFIX is made afresh.
#
#   1. the accessibility test of the window (win32_accessibility_test.exe);
#   2. both installers carry the same upgrade code and other product codes;
#   3. the older one installs, this one installs over it (one product left),
#      and the older one is then refused with its message;
#   4. the files, the Start menu shortcut, the "Open with" entry for .isd (the
#      default program of .isd, owned by another logger here, stays) and the
#      "Installed apps" entry are in place;
#   5. the "Open with" command starts the installed tolvane.exe with the log,
#      and its window tells a screen reader the log's name in the source box;
#   6. the uninstall leaves no file, shortcut or registry value behind.
#
# WINE_RUN is cmake/wine-run.sh. The window needs a display: a virtual X
# server is started here.
set -euo pipefail
# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"

if [ "$#" -ne 6 ]; then
    echo "usage: msi_test.sh WINE_RUN PREFIX MSI OLDER_MSI ACCESSIBILITY_TEST_EXE LOG" >&2
    exit 2
fi
wine_run=$1
prefix=$(realpath -m "$2")
msi=$(realpath "$3")
older_msi=$(realpath "$4")
accessibility_test=$5
log=$(realpath "$6")
# No menu entries of the host made for the shortcut (Wine's menu builder).
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export WINEPREFIX=$prefix

workdir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT

fail() {
    echo "msi test: FAILED: $*" >&2
    exit 1
}
run_wine() { "$wine_run" "$prefix" "$@"; }
windows_path() { echo "Z:${1//\//\\}"; }

# The data of a registry value ("" for the default value), or nothing when
# the value or its key is missing.
reg_value() {  # KEY NAME
    local selector=(/v "$2")
    [ -z "$2" ] && selector=(/ve)
    run_wine reg query "$1" "${selector[@]}" 2>/dev/null | tr -d '\r' |
        sed -n 's/^    .*    REG_[A-Z_]*    \{0,1\}//p' | head -n 1
}
key_exists() { run_wine reg query "$1" >/dev/null 2>&1; }

# The installed products of the name, as "Installed apps" lists them.
installed_products() { run_wine uninstaller --list | tr -d '\r' | grep -c '|||Tolvane$' || true; }

msi_property() {  # MSI PROPERTY
    msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v name="$2" '$1 == name { print $2 }'
}

# ---- The installers' tables -------------------------------------------------------
version=$(msi_property "$msi" ProductVersion)
older_version=$(msi_property "$older_msi" ProductVersion)
upgrade_code=$(msi_property "$msi" UpgradeCode)
[ -n "$upgrade_code" ] || fail "no UpgradeCode in $msi"
[ "$(msi_property "$older_msi" UpgradeCode)" = "$upgrade_code" ] ||
    fail "the upgrade code changed between $older_version and $version"
[ "$(msi_property "$older_msi" ProductCode)" != "$(msi_property "$msi" ProductCode)" ] ||
    fail "$older_version and $version share a product code"
echo "msi test: $version and $older_version share the upgrade code $upgrade_code"

# ---- A fresh prefix, a display ------------------------------------------------------
wineserver -k 2>/dev/null || true  # one left by an earlier run of this prefix
rm -rf "$prefix"
run_wine cmd /c exit >/dev/null 2>&1
# Wine started after this finds the display ready: one started before it
# would run without a display for good.
start_xvfb "$workdir" || fail "Xvfb did not start"
# The prefix's programs started without the display would hold on to that.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

# ---- What a screen reader is told ---------------------------------------------------
mkdir -p "$workdir/accessibility"
run_wine "$accessibility_test" "$(windows_path "$workdir/accessibility")" >"$workdir/accessibility.txt" 2>&1 ||
    { cat "$workdir/accessibility.txt" >&2; fail "the window's accessibility test failed"; }
sed 's/^/   /' "$workdir/accessibility.txt"
echo "msi test: each label is created directly before its box; names, roles and the tab order hold"

# ---- Install, upgrade, downgrade ----------------------------------------------------
# Another logger owns .isd: its default program must stay.
run_wine reg add 'HKCU\Software\Classes\.isd' /ve /d OtherLogger.isd /f >/dev/null

install() {  # MSI LOG_NAME
    run_wine msiexec /i "$(windows_path "$1")" /qn /l*v "$(windows_path "$workdir/$2")"
}
install "$older_msi" older.log || fail "the $older_version installer failed"
[ "$(installed_products)" -eq 1 ] || fail "$older_version is not listed as installed"
install "$msi" install.log || fail "the $version installer failed over $older_version"
[ "$(installed_products)" -eq 1 ] || fail "after the upgrade, $(installed_products) products are installed, not one"
echo "msi test: $version installed over $older_version: one product"
# With the basic interface, as a double click gives: the refusal is a
# message box (Wine calls it "Install Failed"), read as a screen reader would.
run_wine msiexec /i "$(windows_path "$older_msi")" /qb >/dev/null 2>&1 &
downgrade=$!
pids+=("$downgrade")
downgrade_message="A newer version of Tolvane is already installed. Uninstall it first to install this version."
box=
for _ in $(seq 120); do
    box=$(xdotool search --onlyvisible --name '^Install Failed$' 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.25
done
[ -n "$box" ] || fail "$older_version over $version showed no refusal"
run_wine "$accessibility_test" --window "Install Failed" >"$workdir/refusal.txt" 2>&1 || true
grep -qF "name \"$downgrade_message\"" "$workdir/refusal.txt" ||
    { cat "$workdir/refusal.txt" >&2; fail "the refusal did not say \"$downgrade_message\""; }
xdotool windowfocus --sync "$box" 2>/dev/null || true
sleep 0.3
xdotool key Return
status=0
wait "$downgrade" || status=$?
[ "$status" -ne 0 ] || fail "msiexec ended the refused downgrade with 0"
[ "$(installed_products)" -eq 1 ] || fail "the refused downgrade left $(installed_products) products"
echo "msi test: $older_version over $version refused: \"$downgrade_message\""

# ---- What is installed ----------------------------------------------------------------
local_appdata=$(run_wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')
appdata=$(run_wine cmd /c echo '%APPDATA%' | tr -d '\r')
unix_path() { run_wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }
install_dir=$(unix_path "$local_appdata\\Programs\\Tolvane")
shortcut=$(unix_path "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Tolvane.lnk")
for file in tolvane.exe tolvane-cli.exe LICENSE README.txt; do
    [ -f "$install_dir/$file" ] || fail "no $file in $local_appdata\\Programs\\Tolvane"
done
[ "$(find "$install_dir" -type f | wc -l)" -eq 4 ] || fail "other files than the four in $install_dir"
[ -f "$shortcut" ] || fail "no Start menu shortcut Tolvane.lnk"
echo "msi test: the four files in $local_appdata\\Programs\\Tolvane, the Start menu shortcut"

exe="$local_appdata\\Programs\\Tolvane\\tolvane.exe"
classes='HKCU\Software\Classes'
product_code=$(run_wine uninstaller --list | tr -d '\r' | sed -n 's/|||Tolvane$//p')
[ -n "$product_code" ] || fail "no entry under Installed apps"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
packed_code=$(echo "$product_code" | tr -d '{}' | awk -F- '{
    r = ""; for (i = 1; i <= 3; i++) { s = $i; t = ""; for (j = length(s); j > 0; j--) t = t substr(s, j, 1); r = r t }
    s = $4 $5; for (j = 1; j < length(s); j += 2) r = r substr(s, j + 1, 1) substr(s, j, 1); print r }')
icon=$(reg_value "HKCU\\Software\\Microsoft\\Installer\\Products\\$packed_code" ProductIcon)
# Key, value name ("" the default), expected data.
expected_values=(
    "$classes\\.isd" "" "OtherLogger.isd"
    "$classes\\.isd\\OpenWithProgids" "Tolvane.isd" ""
    "$classes\\Tolvane.isd" "" "Logger32 log"
    "$classes\\Tolvane.isd\\DefaultIcon" "" "\"$exe\",0"
    "$classes\\Tolvane.isd\\shell\\open\\command" "" "\"$exe\" \"%1\""
    "HKCU\\Software\\Tolvane" "Programs" "$local_appdata\\Programs\\Tolvane\\"
    "$uninstall_key" "DisplayName" "Tolvane"
    "$uninstall_key" "DisplayVersion" "$version"
    "$uninstall_key" "Publisher" "The Tolvane developers"
)
for ((i = 0; i < ${#expected_values[@]}; i += 3)); do
    key=${expected_values[i]}
    name=${expected_values[i + 1]}
    want=${expected_values[i + 2]}
    key_exists "$key" || fail "no registry key $key"
    got=$(reg_value "$key" "$name")
    [ "$got" = "$want" ] || fail "$key ${name:-(default)} is \"$got\", not \"$want\""
    echo "   $key  ${name:-(default)} = $got"
done
[[ $icon == *"\\$product_code\\tolvane.ico" ]] || fail "the product's icon is \"$icon\""
[ -f "$(unix_path "$icon")" ] || fail "no icon file $icon"
echo "   HKCU\\Software\\Microsoft\\Installer\\Products\\$packed_code  ProductIcon = $icon"
echo "msi test: \"Open with\" for .isd (the default program left to OtherLogger.isd), Installed apps with name, version, publisher and icon"

# ---- Open with ---------------------------------------------------------------------------
command=$(reg_value "$classes\\Tolvane.isd\\shell\\open\\command" "")
log_windows=$(windows_path "$log")
program=${command#\"}
program=${program%%\"*}
[ "$command" = "\"$program\" \"%1\"" ] || fail "the open command \"$command\" is not \"PROGRAM\" \"%1\""
run_wine "$program" "$log_windows" >"$workdir/tolvane.log" 2>&1 &
tolvane=$!
pids+=("$tolvane")
window=
for _ in $(seq 240); do
    window=$(xdotool search --onlyvisible --name '^Tolvane for Logger32$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.25
done
[ -n "$window" ] || fail "the open command showed no window"
run_wine "$accessibility_test" --window "Tolvane for Logger32" >"$workdir/installed.txt" 2>&1 ||
    { cat "$workdir/installed.txt" >&2; fail "could not read the installed window"; }
tr -d '\r' <"$workdir/installed.txt" | sed 's/^/   /'
want_source="Edit | text | name \"Source ISD file\" | value \"$log_windows\""
want_output="Edit | text | name \"Output ADIF file\" | value \"${log_windows%.isd}.adi\""
grep -qF "$want_source" "$workdir/installed.txt" || fail "the installed window does not tell: $want_source"
grep -qF "$want_output" "$workdir/installed.txt" || fail "the installed window does not tell: $want_output"
xdotool mousemove --window "$window" 397 116 click 1  # "End"
for _ in $(seq 100); do
    kill -0 "$tolvane" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$tolvane" 2>/dev/null && fail "\"End\" did not end the installed tolvane.exe"
echo "msi test: \"Open with\" started the installed tolvane.exe with the log's name in the source box"

# ---- Uninstall --------------------------------------------------------------------------
run_wine msiexec /x "$(windows_path "$msi")" /qn || fail "the uninstall failed"
[ "$(installed_products)" -eq 0 ] || fail "still listed under Installed apps after the uninstall"
[ ! -e "$install_dir" ] || fail "$install_dir is left"
[ ! -e "$(dirname "$install_dir")" ] || fail "the empty Programs folder is left"
[ ! -e "$shortcut" ] || fail "the shortcut is left"
[ ! -e "$(unix_path "$icon")" ] || fail "the product's icon $icon is left"
for key in "HKCU\\Software\\Tolvane" "$classes\\Tolvane.isd" "$classes\\.isd\\OpenWithProgids" "$uninstall_key" \
    "HKCU\\Software\\Microsoft\\Installer\\Products\\$packed_code"; do
    if key_exists "$key"; then fail "the registry key $key is left"; fi
done
[ "$(reg_value "$classes\\.isd" "")" = OtherLogger.isd ] || fail "the uninstall took the default program of .isd"
echo "msi test: the uninstall left no file, shortcut or registry value; .isd still opens with OtherLogger.isd"
echo "msi test: passed"
