#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing the
# suite. As root it uses apt-get; otherwise it names the missing packages.
# Usage: ensure-packages.sh [extra packages...]
set -euo pipefail
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libxlsxwriter-dev libsqlite3-dev libutf8proc-dev tmux screen "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Please install these packages (as root): apt-get install ${missing[*]}" >&2
  exit 1
fi
