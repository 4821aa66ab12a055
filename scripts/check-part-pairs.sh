#!/usr/bin/env bash
# Fails when two parts of the editor window call each other both ways. A part calls the siblings
# it is handed (a member TEditorX& name_;); of each pair that works together one asks and the
# other announces (a callback the parts' maker connects). Prints every call between parts and the
# number of two-way pairs. Run as
#   scripts/check-part-pairs.sh <source tree>
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The parts: the members of TEditorParts.
mapfile -t parts < <(sed -n '/^struct TEditorParts/,/^};/p' editors/iconeditor_parts.h |
    grep -oE '^\s+(std::unique_ptr<)?TEditor[A-Za-z]+' | grep -oE 'TEditor[A-Za-z]+' | sort -u)
is_part() { printf '%s\n' "${parts[@]}" | grep -qx "$1"; }

# Caller -> callee, from the sibling references each part's class holds.
calls=$(for header in editors/*.h; do
    awk '/^class TEditor[A-Za-z]+[ :{]/ { match($0, /TEditor[A-Za-z]+/); cls = substr($0, RSTART, RLENGTH) }
         /^};/ { cls = "" }
         cls != "" && /^[ \t]+TEditor[A-Za-z]+& [A-Za-z]+_;/ { match($0, /TEditor[A-Za-z]+/); print cls, substr($0, RSTART, RLENGTH) }' "$header"
done | while read -r from to; do
    if is_part "$from" && is_part "$to" && [ "$from" != "$to" ]; then echo "$from $to"; fi
done | sort -u)

echo "calls between parts:"
echo "$calls" | sed 's/^/  /; s/ \([^ ]*\)$/ -> \1/'
pairs=$(echo "$calls" | while read -r from to; do
    if echo "$calls" | grep -qx "$to $from" && [[ "$from" < "$to" ]]; then echo "$from <-> $to"; fi
done)
count=$(printf '%s' "$pairs" | grep -c . || true)
echo "two-way pairs: $count"
if [ "$count" -gt 0 ]; then
    echo "$pairs" | sed 's/^/  /'
    exit 1
fi
