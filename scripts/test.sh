#!/usr/bin/env bash
# Sets everything up, builds and runs every test.
#   scripts/test.sh             normal build in build-test/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

# The real-display tests need an X server, a window manager, a key sender and
# xwininfo; the accessibility test the accessibility bus and its Python bindings.
# Node.js runs the help page's script.
bash scripts/setup.sh xvfb openbox xdotool x11-utils nodejs dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
# The readers the checker's output formats are read back with, and GNU parallel for the recipe of many checkers.
bash scripts/setup.sh jq python3-jsonschema parallel golang-go golang-github-haya14busa-go-sarif-dev
# pdftotext reads the check report's PDF back.
bash scripts/setup.sh poppler-utils

dir=build-test
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [[ ${1:-} == --sanitize ]]; then
  dir=build-asan
  options=(-DCMAKE_BUILD_TYPE=Debug -DDUDUDOZID_SANITIZE=ON -DDUDUDOZID_BENCHMARKS=OFF)
  # Qt and the font libraries keep some memory until the process ends; leaks are not what this run looks for.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

cmake -S . -B "$dir" "${options[@]}"
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
