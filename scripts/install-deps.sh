#!/usr/bin/env bash
# Installs the Debian packages of packages.txt that are missing (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done < packages.txt
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
# A fresh machine often has a boot-time upgrade holding the dpkg lock: wait for it, don't fail.
APT=(apt-get -o DPkg::Lock::Timeout=900)
# The export and decode benchmarks download libwine's package (never installed) for the icons
# Windows modules ship: apt must know it, also where every package above is installed already.
if ((${#missing[@]} == 0)); then
  policy=$(apt-cache policy libwine 2>/dev/null || true)
  [[ "$policy" == *"Candidate: "[0-9]* ]] || $SUDO "${APT[@]}" update -q
  exit 0
fi
echo "installing: ${missing[*]}"
$SUDO "${APT[@]}" update -q
$SUDO "${APT[@]}" install -y -q --no-install-recommends "${missing[@]}"
