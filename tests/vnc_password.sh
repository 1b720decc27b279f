#!/usr/bin/env bash
# The window served over VNC asks for the one-time password: the server
# offers VNC authentication (type 2), never "None" (type 1).
set -euo pipefail
source "$(dirname "$0")/../scripts/vnc.sh"
trap stop_vnc EXIT
# A port and a display no one else holds (./test's PostgreSQL keeps below
# 25800); another try when one was taken meanwhile.
for try in 1 2 3 4 5 6 7 8; do
    port=$(( 25900 + RANDOM % 2000 ))
    display=$(( 120 + RANDOM % 50 ))
    if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null || [ -e "/tmp/.X$display-lock" ]; then
        continue
    fi
    serve_vnc "$display" "$port" && break
    stop_vnc
    [ "$try" -lt 8 ] || { echo "FAIL: no VNC server could start"; exit 1; }
done
[ -n "${VNC_PIDS:-}" ] || { echo "FAIL: no free port or display"; exit 1; }
[ ${#VNC_PASSWORD} -eq 8 ] || { echo "FAIL: password '$VNC_PASSWORD'"; exit 1; }
exec 3<>/dev/tcp/127.0.0.1/"$port"
read -r -n 12 -t 10 version <&3
printf 'RFB 003.008\n' >&3
byte() {
    local c
    IFS= read -r -n 1 -d '' -t 10 c <&3 || return 1
    printf '%d' "'$c"
}
count=$(byte)
offered=" "
for _ in $(seq "$count"); do
    offered+="$(byte) "
done
exec 3<&-
echo "server $version offers security types:$offered"
[ "$count" -ge 1 ] || { echo "FAIL: no security types"; exit 1; }
[[ "$offered" == *" 2 "* ]] || { echo "FAIL: no password asked"; exit 1; }
[[ "$offered" != *" 1 "* ]] || { echo "FAIL: open without a password"; exit 1; }
echo "PASS"
