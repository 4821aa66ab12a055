#!/usr/bin/env bash
# Writes program/startup.order: the code sections of the functions the release program runs from
# its start until its first frame shows an icon, which the release link puts side by side.
# Run it on a gcc release tree after changes to start-up (a stale list only costs pages):
#   tools/startup-order.sh [BUILD]    (BUILD: default build/release, as ./run.sh makes it)
# With DISPLAY set the program starts on that X server, as users start it (the window system's
# code paths differ from Qt's offscreen platform, which it uses otherwise).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/release}" && pwd)
for tool in valgrind callgrind_annotate convert; do
  command -v "$tool" >/dev/null || { echo "startup-order: needs $tool (valgrind, imagemagick)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An icon like the ones users open: small bitmaps and a PNG-packed 256 image.
convert -size 256x256 gradient:'#3060c0-#f0d040' -alpha set -channel A -evaluate set 85% +channel -depth 8 \
  -define icon:auto-resize=256,128,96,64,48,40,32,24,20,16 "$work/ten.ico"
mkdir -p "$work/home"
# The program's own start-up report ends it once the icon is painted.
platform=offscreen
[ -n "${DISPLAY:-}" ] && platform=xcb
env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
  XDG_CACHE_HOME="$work/home/cache" QT_QPA_PLATFORM=$platform GLINT_REPORT_SHOWN=1 \
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/cg" \
  "$BUILD/glintmark" "$work/ten.ico" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
grep -q "^shown images=10 " "$work/log" || { echo "startup-order: the program did not show the icon" >&2; exit 1; }
# GCC names a function's section .text.NAME, and static initialisers' and main's .text.startup.NAME.
# Complete and base constructors and destructors share one body, in the base one's section, and
# callgrind may give either name; it marks recursive calls NAME'2. Thunks and functions of the
# runtime without a section of their own are left out: only the program's sections are kept.
callgrind_annotate --threshold=100 "$work/cg" |
  sed -n "s|^ *[0-9,]* ([ 0-9.]*%) *[^ ]*:\([^ ]*\) \[$BUILD/glintmark\]\$|\1|p" |
  awk '/^0x/ { next }
       { sub(/\047[0-9]+$/, "") }
       /^(_GLOBAL__sub_I_|_Z41__static_initialization_and_destruction_0|main$)/ { print ".text.startup." $0; next }
       { print ".text." $0; base = $0; if (sub(/C1E/, "C2E", base) || sub(/D1E/, "D2E", base)) print ".text." base }' |
  LC_ALL=C sort -u | LC_ALL=C comm -12 - <("$ROOT/scripts/check-startup-order.sh" --sections "$BUILD") \
  >"$ROOT/program/startup.order"
echo "startup-order: $(wc -l <"$ROOT/program/startup.order") functions in program/startup.order"
