#!/bin/sh
# CPU time of the program while nothing happens: the release program starts under its own Xvfb
# with fresh settings and an icon open, is left to settle, and its user + system time is read
# from /proc over 10 seconds, in three states:
#   icon      one icon editor open
#   libraries the icon editor and three new icon libraries (Ctrl+L)
#   dialog    the same after the Open dialog was shown and cancelled (Ctrl+O, Escape)
# Each line gives the share of one core the program used; a quiet program stays below 1 %.
#
#   bench/idle_cpu.sh [PROGRAM]      (default build/rel/glintmark)
# Needs xvfb, xdotool and icoutils.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/rel/glintmark}
seconds=10
[ -x "$program" ] || { echo "no program at $program (build the release tree first)" >&2; exit 2; }
for tool in Xvfb xdotool icotool; do
    command -v $tool >/dev/null || { echo "$tool is missing (packages xvfb, xdotool, icoutils)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The document in a folder of its own, which the Open dialog shows; the program's output goes
# elsewhere (a watched folder that changes is work, not idleness).
mkdir "$work/doc"
icotool -c -o "$work/doc/trash.ico" "$here/tests/data/icons256/adwaita-user-trash-256.png" \
    "$here/tests/data/icons/adwaita-folder-32.png"

# A display of our own: the first free number from 90.
display=90
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display
tries=0
until xdotool getmouselocation >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done

mkdir -p "$work/home/.config" "$work/run"
chmod 700 "$work/run"
case $program in /*) ;; *) program=$PWD/$program ;; esac
(cd "$work/doc" && HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb \
    exec "$program" "$work/doc/trash.ico" >"$work/log" 2>&1) &
app_pid=$!

# The main window's id once it is mapped.
window=
tries=0
while [ -z "$window" ]; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || { echo "the program showed no window" >&2; cat "$work/log" >&2; exit 1; }
    kill -0 "$app_pid" 2>/dev/null || { echo "the program ended" >&2; cat "$work/log" >&2; exit 1; }
    window=$(xdotool search --onlyvisible --pid "$app_pid" --name "Glintmark" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] || sleep 0.1
done

ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
hz=$(getconf CLK_TCK)
measure() {
    sleep 5 # whatever the last step started has ended
    before=$(ticks)
    sleep $seconds
    after=$(ticks)
    awk -v name="$1" -v t=$((after - before)) -v hz="$hz" -v s=$seconds \
        'BEGIN { printf "%-10s %6.2f %% of a core (%d ticks in %d s)\n", name, 100 * t / hz / s, t, s }'
}
keys() {
    xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
    xdotool key "$@" 2>/dev/null
}
title() { xdotool getwindowname "$window" 2>/dev/null; }

echo "$(title)"
measure icon
keys ctrl+l
sleep 1
keys ctrl+l
sleep 1
keys ctrl+l
echo "$(title)"
measure libraries
keys ctrl+o
sleep 2
keys Escape
echo "$(title)"
measure dialog
