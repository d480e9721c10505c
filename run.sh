#!/usr/bin/env bash
# Set up (missing packages, configure, Release build), start the device
# simulator on 127.0.0.1:5000 (and a pseudo-terminal) and the program.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# Only what runs here: the program and the simulator (no tests, benchmarks or test tools).
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target velmora velmora-sim
sim_log=$(mktemp)
sim=
trap 'kill $sim 2>/dev/null || true; rm -f "$sim_log"' EXIT
# Mixed card kinds, so that the card dialogs have resolutions to offer. The
# console output goes to the terminal and to the log, which names the
# pseudo-terminal.
start_sim() {
    build/release/tools/velmora-sim --port 5000 --model "${VELMORA_SIM_MODEL:-KORVA-NEX3232}" \
        --in-cards 3612 --out-cards 4569 "$@" > >(tee -a "$sim_log") &
    sim=$!
}
start_sim --pty
for _ in $(seq 50); do
    grep -q '^pty ' "$sim_log" && break
    kill -0 "$sim" 2>/dev/null || break
    sleep 0.1
done
pty=$(sed -n 's/^pty //p' "$sim_log")
if [ -n "$pty" ]; then
    # Test tooling: the serial dialog lists this pseudo-terminal too.
    export VELMORA_SIM_PTY=$pty
else
    # No pseudo-terminal here: TCP alone.
    kill "$sim" 2>/dev/null || true
    start_sim
    sleep 0.5
fi
build/release/velmora "$@"
