#!/usr/bin/env bash
# Makes the Debian package with `cpack -G DEB`, checks that what it depends on
# is installed here, installs it into a throw-away dpkg root, runs the host from
# there, and removes it again, leaving nothing behind.
# deb_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d /tmp/k2vs5017-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/k2vs5017_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = k2vs5017 ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0.0 ] || fail "package version"
for dep in $(dpkg-deb -f "$deb" Depends | tr -d ' ' | tr ',' ' '); do
    status=$(dpkg-query -W -f='${Status}' "$dep" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || fail "dependency $dep is not installed here"
done

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless "$@"; }
dpkg_root -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "install"; }
[ -x "$root/usr/bin/dividozori-host" ] || fail "no host in /usr/bin"
[ -f "$root/usr/share/k2vs5017/reports/rptCustomerSettlement.rpt" ] || fail "no reports"
[ -f "$root/usr/lib/pkgconfig/k2vs5017.pc" ] || fail "no pkg-config file"
[ "$(LD_LIBRARY_PATH="$root/usr/lib" "$root/usr/bin/dividozori-host" --version)" = "dividozori-host 1.0.0" ] \
    || fail "installed host"
dpkg_root -P k2vs5017 >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "remove"; }
left=$(cd "$root" && find . -path ./var -prune -o -type f -print)
[ -z "$left" ] || fail "left behind: $left"
echo "Debian package $(basename "$deb"): installed and removed cleanly"
