#!/usr/bin/env bash
# Makes the README's pictures from a fresh demo database, so that they stay
# true when the windows change: the browser, the entry window with an
# allocation, the amount dialog (driven under Xvfb by scripts/screenshots/
# driver.cpp, preloaded into the host) and the first page of a settlement
# report. Writes docs/pictures/*.png.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_packages
build_project

out=$PROJECT_ROOT/docs/pictures
mkdir -p "$out"
work=$(mktemp -d /tmp/k2vs5017-shots.XXXXXX)
xvfb=""
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
host=$BUILD_DIR/app/dividozori-host
"$host" --database "$work/demo.sqlite" --create-demo

g++ -std=c++20 -fPIC -shared -O1 "$PROJECT_ROOT/scripts/screenshots/driver.cpp" -o "$work/driver.so" \
    $(pkg-config --cflags --libs Qt6Widgets)

display=:$(( 150 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1366x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
echo "Walking through the windows on $display"
DISPLAY=$display QT_QPA_PLATFORM=xcb K2_SHOTS=$out LD_PRELOAD=$work/driver.so \
    "$host" --database "$work/demo.sqlite" --caption Varnet

# ST/10, the demo's settlement of two invoices, as it prints.
"$host" --database "$work/demo.sqlite" --report rptCustomerSettlement --id 8 --pdf "$work/st10.pdf"
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$work/st10.pdf" "$out/report-page"
echo "$out/report-page.png"
