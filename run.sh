#!/usr/bin/env bash
# Set up (missing packages, configure, Release build), start the device
# simulator on 127.0.0.1:5000 and the program.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# Only what runs here: the program and the simulator (no tests, benchmarks or test tools).
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target velmora velmora-sim
# Mixed card kinds, so that the card dialogs have resolutions to offer.
build/release/tools/velmora-sim --port 5000 --model "${VELMORA_SIM_MODEL:-KORVA-NEX3232}" --in-cards 3612 --out-cards 4569 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
sleep 0.5
build/release/velmora "$@"
