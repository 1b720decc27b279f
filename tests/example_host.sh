#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what it holds, builds
# examples/host against it with CMake and with pkg-config, and runs both hosts
# on the demo database offscreen, the browser closed by the preloaded closer.
# example_host.sh BUILD_DIR SOURCE_DIR CLOSER
set -euo pipefail
build=$1 source=$2 closer=$3
work=$(mktemp -d /tmp/k2vs5017-example.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
version=$("$prefix/bin/dividozori-host" --version)
[ "$version" = "dividozori-host 1.0.0" ] || fail "host version: $version"
soname=$(objdump -p "$prefix/lib/libk2vs5017.so.1.0.0" | awk '/SONAME/ {print $2}')
[ "$soname" = "libk2vs5017.so.1" ] || fail "soname $soname"
[ "$(readlink "$prefix/lib/libk2vs5017.so")" = libk2vs5017.so.1 ] || fail "no development link"
# The public headers are the class and the C entry points, nothing internal.
headers=$(cd "$prefix/include" && find . -type f | sort | tr '\n' ' ')
[ "$headers" = "./k2vs5017/clsdividozori.h " ] || fail "installed headers: $headers"
for r in rptCustomerSettlement rptcrdrNote rpthqreceipt RptGoodsReturn rptSpecialInvReturn; do
    [ -f "$prefix/share/k2vs5017/reports/$r.rpt" ] || fail "report $r not installed"
done
[ -f "$prefix/lib/cmake/k2vs5017/k2vs5017Config.cmake" ] || fail "no CMake package"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[ "$(pkg-config --modversion k2vs5017)" = 1.0.0 ] || fail "pkg-config version"

# With CMake: find_package(k2vs5017 CONFIG) and k2vs5017::k2vs5017.
cmake -S "$source/examples/host" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "configure"; }
cmake --build "$work/cmake-host" -j2 >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "build"; }
# With pkg-config.
g++ -std=c++20 -fPIC "$source/examples/host/main.cpp" -o "$work/pc-host" \
    $(pkg-config --cflags --libs k2vs5017) -Wl,-rpath,"$prefix/lib" 2>"$work/pc.log" \
    || { cat "$work/pc.log"; fail "pkg-config build"; }

"$prefix/bin/dividozori-host" --database "$work/demo.sqlite" --create-demo
# The installed host has no reports folder of its own: the library finds the installed ones.
(cd "$work" && "$prefix/bin/dividozori-host" --database "$work/demo.sqlite" \
    --report rptCustomerSettlement --id 8 --pdf "$work/st10.pdf") || fail "report from the install"
[ -s "$work/st10.pdf" ] || fail "no report written"
for h in "$work/cmake-host/example-host" "$work/pc-host"; do
    libraries=$(ldd "$h")
    grep -q "$prefix/lib/libk2vs5017.so.1" <<<"$libraries" \
        || fail "$h does not use the installed library: $(grep k2vs <<<"$libraries")"
    out=$(cd "$work" && LD_PRELOAD=$closer QT_QPA_PLATFORM=offscreen timeout 60 \
        "$h" "$work/demo.sqlite" 1 1 3 2026-12-10) || fail "$h ended with $?: $out"
    grep -qx "k2vs5017 1.0.0" <<<"$out" || fail "$h: $out"
    grep -qx "browser lists 8 settlements" <<<"$out" || fail "$h: $out"
done
echo "installed tree, CMake package, pkg-config and both example hosts: passed"
