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
    sim_status=
}
# Whether the simulator ended; its exit status is then in sim_status.
sim_ended() {
    [ -n "$sim_status" ] && return 0
    kill -0 "$sim" 2>/dev/null && return 1
    sim_status=0
    wait "$sim" || sim_status=$?
    return 0
}
# A simulator that refused its arguments (an unknown model, exit status 2)
# stops the run; it has said why.
stop_when_refused() {
    if [ "$sim_status" -eq 2 ]; then
        echo "run.sh: the simulator refused to start (VELMORA_SIM_MODEL=${VELMORA_SIM_MODEL:-})." >&2
        exit 2
    fi
}
start_sim --pty
for _ in $(seq 50); do
    grep -q '^pty ' "$sim_log" && break
    sim_ended && break
    sleep 0.1
done
pty=$(sed -n 's/^pty //p' "$sim_log")
if [ -n "$pty" ]; then
    # Test tooling: the serial dialog lists this pseudo-terminal too.
    export VELMORA_SIM_PTY=$pty
else
    if sim_ended; then
        stop_when_refused
    else
        kill "$sim" 2>/dev/null || true
        wait "$sim" 2>/dev/null || true
    fi
    # No pseudo-terminal here: TCP alone.
    start_sim
    sleep 0.5
    if sim_ended; then
        stop_when_refused
        echo "run.sh: the simulator did not start (exit status $sim_status)." >&2
        exit 1
    fi
fi
build/release/velmora "$@"
