#!/usr/bin/env bash
# package_test.sh BUILD-DIR [SCREENSHOT.png]
# Makes the Debian package of BUILD-DIR, checks what it holds, unpacks it into a folder of its
# own made read-only, and starts the installed tool twice as a fresh user (HOME in a temporary
# folder): the first start makes the per-user program folder, the second keeps what the user
# changed there. With SCREENSHOT, the first start's screen is kept there.
set -euo pipefail
build=$1
shot=${2:-}
work=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; }
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

[ -n "${DISPLAY:-}" ] || fail "needs an X display"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(echo "$work"/out/velkor-tool_*.deb)
[ -f "$deb" ] || fail "no package in $work/out"

# --- contents -----------------------------------------------------------------------------
contents=$(dpkg-deb -c "$deb" | awk '{ mode=$1; $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print mode, $0 }')
expect() { # MODE-PATTERN PATH
  grep -qxE -- "$1 $2" <<<"$contents" || fail "the package lacks $2 ($1); it holds:
$contents"
}
lib='\./usr/lib/velkor-tool'
expect 'lrwxrwxrwx' '\./usr/bin/velkor-tool -> \.\./lib/velkor-tool/velkor-tool'
expect '-rwxr-xr-x' "$lib/velkor-tool"
expect 'lrwxrwxrwx' '\./usr/bin/velkor -> \.\./lib/velkor-tool/velkor'
expect '-rwxr-xr-x' "$lib/velkor"
expect '-rw-r--r--' "$lib/velkor-tool\.installed"
expect '-rw-r--r--' "$lib/Hadware_Binary/common\.sh"
expect '-rwxr-xr-x' "$lib/Hadware_Binary/Erase_Flash/updater\.sh"
expect '-rwxr-xr-x' "$lib/Hadware_Binary/ESP32_S3_Velkor_Boot/updater\.sh"
for image in "$build"/stage/images/*.jpg; do
  expect '-rw-r--r--' "$lib/images/$(basename "$image" | sed 's/\./\\./g')"
done
expect '-rw-r--r--' '\./usr/share/applications/velkor-tool\.desktop'
expect '-rw-r--r--' '\./usr/share/icons/hicolor/128x128/apps/velkor-tool\.png'
# Only the tool's own files: no test program, peer or build file comes along.
extra=$(cut -d' ' -f2- <<<"$contents" | grep -vE '^\./(usr/((bin|lib|share)/)?)?$|^\./usr/bin/velkor(-tool)? -> |^\./usr/lib/velkor-tool/((velkor(-tool(\.installed)?)?)|images/.*|Hadware_Binary/.*)?$|^\./usr/share/(applications|icons)/' || true)
[ -z "$extra" ] || fail "the package holds more than the tool: $extra"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libfltk1\.3' <<<"$depends" || fail "Depends lacks FLTK: $depends"

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/velkor-tool.desktop" ||
  fail "the desktop entry is not valid"
grep -qx 'Exec=velkor-tool' "$work/root/usr/share/applications/velkor-tool.desktop" ||
  fail "the desktop entry does not start velkor-tool"
[ "$(identify -format '%wx%h' "$work/root/usr/share/icons/hicolor/128x128/apps/velkor-tool.png")" = 128x128 ] ||
  fail "the icon is not a 128x128 picture"

# --- first and second start ---------------------------------------------------------------
chmod -R a-w "$work/root"
installed_before=$(cd "$work/root" && find . -printf '%M %s %p\n' | sort)
export HOME="$work/home"
unset XDG_DATA_HOME
mkdir "$HOME"
user="$HOME/.local/share/velkor-tool"
# A fresh start searches for devices by SSDP on the network: the tool runs in a network of its
# own, reaching nothing beyond this machine.
net=(unshare --net)
[ "$(id -u)" -eq 0 ] || net=(unshare --net --map-root-user)
"${net[@]}" true || fail "no network namespace for the tool (${net[*]})"

start() {
  (cd / && exec "${net[@]}" "$work/root/usr/bin/velkor-tool") &
  pid=$!
  for _ in $(seq 200); do
    if xdotool search --onlyvisible --pid "$pid" --name 'Vidozado Vazadu Vorev' >/dev/null 2>&1; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the installed tool ended at its start"
    sleep 0.1
  done
  fail "the installed tool showed no window"
}
stop() { kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=; }

start
[ -z "$shot" ] || import -window root "$shot"
stop
[ -f "$user/AppConfig.ini" ] || fail "the first start wrote no AppConfig.ini in $user"
# With no account kept the first window is the login's registration form; it has written the
# service settings it starts from (the window texts follow with the main window, after a login).
grep -q '^HttpURL=' "$user/AppConfig.ini" || fail "AppConfig.ini lacks the service settings"
cmp -s "$user/images/off.jpg" "$work/root/usr/lib/velkor-tool/images/off.jpg" ||
  fail "the per-user folder lacks the pictures"
[ -x "$user/Hadware_Binary/Erase_Flash/updater.sh" ] || fail "the scripts lost their x bit"
[ ! -e "$user/velkor-tool" ] && [ ! -e "$user/velkor" ] && [ ! -e "$user/velkor-tool.installed" ] ||
  fail "an executable or the marker was copied"
# The command-line tool works in the same per-user folder.
mkdir "$work/passthru"
rc=0
err=$(PASSTHRU_DIR="$work/passthru" "$work/root/usr/bin/velkor" flash --version 1.0 2>&1 >/dev/null) || rc=$?
[ "$rc" -eq 1 ] && grep -qF "no manifest $user/AppConfig.dfu" <<<"$err" ||
  fail "the installed velkor does not work in $user (exit $rc): $err"
[ "$(cd "$work/root" && find . -printf '%M %s %p\n' | sort)" = "$installed_before" ] ||
  fail "the tool changed its installed folder"

echo "# the user's own port" >>"$user/Hadware_Binary/Erase_Flash/updater.sh"
echo "Kept=yes" >>"$user/AppConfig.ini"
rm "$user/Hadware_Binary/common.sh"
start
stop
tail -n 1 "$user/Hadware_Binary/Erase_Flash/updater.sh" | grep -qx "# the user's own port" ||
  fail "a changed file was replaced"
grep -qx 'Kept=yes' "$user/AppConfig.ini" || fail "AppConfig.ini was replaced"
cmp -s "$user/Hadware_Binary/common.sh" "$work/root/usr/lib/velkor-tool/Hadware_Binary/common.sh" ||
  fail "a missing file was not brought back"
echo "package_test: $(basename "$deb") holds the tool; first and second start passed"
