#!/usr/bin/env bash
# Sets everything up, builds a ready installation folder (program, validator,
# sample schemas, help page) and starts the program from it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDUDUDOZID_TESTS=OFF -DDUDUDOZID_BENCHMARKS=OFF
cmake --build build -j"$(nproc)" --target dududozid dududozid-check installation_folder
echo "Installation folder: $(pwd)/build/dududozid"
exec build/dududozid/dududozid
