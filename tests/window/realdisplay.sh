#!/usr/bin/env bash
# Runs a test program on a real X display, as a user's desktop has one: a
# virtual X server (Xvfb) with a window manager (openbox), so that windows
# get focus and keys arrive through the X server, not through Qt's test calls.
# Exits 77 (skipped) where the tools are missing. DUDUDOZID_SCREEN sets the
# screen's size (default 1280x800).
set -u
for tool in Xvfb openbox xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

display=""
for n in $(seq 91 190); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
    display=":$n"
    break
  fi
done
[[ -n $display ]] || { echo "SKIP: no free display number"; exit 77; }

Xvfb "$display" -screen 0 "${DUDUDOZID_SCREEN:-1280x800}x24" -nolisten tcp >/dev/null 2>&1 &
server=$!
manager=""
cleanup() {
  [[ -n $manager ]] && kill "$manager" 2>/dev/null
  kill "$server" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do
  [[ -e /tmp/.X11-unix/X${display#:} ]] && break
  sleep 0.1
done
if [[ ! -e /tmp/.X11-unix/X${display#:} ]]; then
  echo "SKIP: the X server did not start"
  exit 77
fi
export DISPLAY=$display
openbox >/dev/null 2>&1 &
manager=$!
sleep 1
QT_QPA_PLATFORM=xcb "$@"
