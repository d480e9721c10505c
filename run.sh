#!/usr/bin/env bash
# Set up (missing packages, configure, Release build) and start the device
# simulator on 127.0.0.1:5000. The program itself has no window yet.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
exec build/release/tools/velmora-sim --port 5000 --model "${VELMORA_SIM_MODEL:-KORVA-NEX3232}"
