#!/usr/bin/env bash
# Runs a test program on a real X display (through realdisplay.sh, the first
# argument) with a session bus of its own, on which the accessibility bus
# starts, and Qt's accessibility bridge on. Exits 77 (skipped) where the tools
# are missing or the accessibility bus does not start.
set -u
realdisplay=$1
shift
python=/usr/bin/python3 # the system's, which has the Debian packages' bindings
walker=$(dirname "$0")/accesswalk.py
if ! command -v dbus-run-session >/dev/null; then
  echo "SKIP: dbus-run-session is not installed (Debian: dbus-daemon)"
  exit 77
fi
if [[ ! -x /usr/libexec/at-spi-bus-launcher ]]; then
  echo "SKIP: the accessibility bus is not installed (Debian: at-spi2-core)"
  exit 77
fi
if ! "$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
  echo "SKIP: the accessibility bus's Python bindings are not installed (Debian: python3-gi gir1.2-atspi-2.0)"
  exit 77
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export DUDUDOZID_PYTHON=$python
exec dbus-run-session -- bash -c '
  if ! "$0" "$1" --probe; then
    echo "SKIP: the accessibility bus did not start"
    exit 77
  fi
  exec bash "$2" "${@:3}"' "$python" "$walker" "$realdisplay" "$@"
