#!/usr/bin/env bash
# Runs one command inside a desktop of its own: a private X server (Xvfb), a window manager
# (openbox) and a private D-Bus session bus, all started here and stopped when the command ends,
# so desktop tests need nothing from the machine they run on. With --tray, a tray host (trayer, a
# panel at the bottom edge that the window manager keeps windows clear of) hosts tray icons.
#   desktop-session.sh [--tray] <command> [arguments...]
set -uo pipefail

tray=""
if [ "${1:-}" = --tray ]; then
    tray=trayer
    shift
fi
[ $# -ge 1 ] || { echo "usage: desktop-session.sh [--tray] <command> [arguments...]" >&2; exit 2; }
for tool in Xvfb openbox dbus-run-session $tray; do
    command -v "$tool" >/dev/null || { echo "desktop-session: $tool is missing" >&2; exit 1; }
done

# A display number nobody holds: Xvfb writes the one it took to the descriptor we give it.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/scrivlet-desktop.XXXXXX")
chmod 0700 "$runtime"
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp -noreset \
    >"$runtime/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
# A loaded machine (several suites starting at once) can take Xvfb well over ten seconds.
for _ in $(seq 1 300); do
    read -r -t 0.1 -u "$display_fd" display && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
done
if [ -z "$display" ]; then
    echo "desktop-session: Xvfb did not start" >&2
    cat "$runtime/xvfb.log" >&2
    kill "$xvfb_pid" 2>/dev/null
    rm -rf "$runtime"
    exit 1
fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$runtime"

cleanup() {
    [ -n "${tray_pid:-}" ] && kill "$tray_pid" 2>/dev/null
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

# The window manager owns the root window's substructure once it answers; wait for that.
openbox --sm-disable >"$runtime/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

# The tray shows once it holds the tray selection and the window manager has placed its panel. It
# talks to nobody over D-Bus (no accessibility bus either): the session's bus is the test's.
if [ -n "$tray" ]; then
    env -u DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE=1 \
        trayer --edge bottom --align right --height 24 --widthtype request --SetDockType true \
        --SetPartialStrut true --transparent false >"$runtime/trayer.log" 2>&1 &
    tray_pid=$!
    for _ in $(seq 1 50); do
        xdotool search --onlyvisible --class '^trayer$' >/dev/null 2>&1 && break
        sleep 0.1
    done
fi

# A session bus that starts only what the test provides. With the desktop's own service folders,
# a call to a name nobody holds would start the machine's real services (the desktop portal, the
# keyring and its password prompt, which grabs the keyboard xdotool types on) in place of the
# test's stand-ins; here it fails at once. Tests start their services themselves.
mkdir -m 0700 "$runtime/dbus-services"
cat >"$runtime/session-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$runtime</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$runtime/dbus-services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

dbus-run-session --config-file="$runtime/session-bus.conf" -- "$@"
