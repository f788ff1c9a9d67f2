#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only
# those that are missing. Further packages may be named as arguments.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev libqscintilla2-qt6-dev libpcre2-dev
  xmlstarlet fonts-liberation qt6-translations-l10n
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  # Another installation running at the same time is waited for.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q -o DPkg::Lock::Timeout=300 "${missing[@]}"
fi
