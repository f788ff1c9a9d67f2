#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only
# those that are missing; package names given as arguments are added to them.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev libqscintilla2-qt6-dev libpcre2-dev
  xmlstarlet fonts-liberation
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
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
