# Serves a display over VNC on loopback, behind a one-time password.
# Source it; serve_vnc DISPLAY_NUMBER PORT starts Xvfb and x11vnc, sets
# VNC_PASSWORD, VNC_DISPLAY and VNC_PIDS; stop_vnc ends them.

serve_vnc() {
    local number=$1 port=$2
    VNC_DISPLAY=:$number
    VNC_DIR=$(mktemp -d /tmp/k2vs5017-vnc.XXXXXX)
    chmod 700 "$VNC_DIR"
    # Eight characters: all that the VNC password scheme reads.
    VNC_PASSWORD=$(set +o pipefail; tr -dc 'A-HJ-NP-Za-km-z2-9' </dev/urandom | head -c 8)
    x11vnc -storepasswd "$VNC_PASSWORD" "$VNC_DIR/passwd" >/dev/null 2>&1
    Xvfb "$VNC_DISPLAY" -screen 0 1366x800x24 -nolisten tcp >/dev/null 2>&1 &
    VNC_PIDS=$!
    sleep 1
    # Loopback only, and the password for every connection: other local
    # accounts on a shared machine cannot drive the window.
    x11vnc -display "$VNC_DISPLAY" -localhost -rfbport "$port" -rfbauth "$VNC_DIR/passwd" \
        -forever >"$VNC_DIR/x11vnc.log" 2>&1 &
    VNC_PIDS="$VNC_PIDS $!"
    local pid
    for _ in $(seq 100); do
        # x11vnc names its port once it listens; on a port another server
        # holds it says so and listens elsewhere, which is no server of ours.
        if grep -q '^PORT=' "$VNC_DIR/x11vnc.log" 2>/dev/null; then
            grep -q 'Address already in use' "$VNC_DIR/x11vnc.log" && break
            for pid in $VNC_PIDS; do
                kill -0 "$pid" 2>/dev/null || break 2
            done
            (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && return 0
            break
        fi
        sleep 0.1
    done
    echo "The VNC server did not start" >&2
    return 1
}

stop_vnc() {
    [ -n "${VNC_PIDS:-}" ] && kill $VNC_PIDS 2>/dev/null
    [ -n "${VNC_DIR:-}" ] && rm -rf "$VNC_DIR"
    VNC_PIDS=""
    VNC_DIR=""
}
