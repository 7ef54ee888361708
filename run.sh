#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool.
#   ./run.sh             with the simulated sensor when no USB serial adapter is attached
#   ./run.sh --simulate  always with the simulated sensor (a demo folder of its own)
#   ./run.sh --device    always on the real ports (comm.set beside the built tool)
#   QX_SIM_OPTIONS="--log --fault split" ./run.sh --simulate   passes options to the simulator
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

mode=auto
case "${1:-}" in
    --simulate) mode=sim ;;
    --device) mode=device ;;
    "") ;;
    *) echo "usage: $0 [--simulate|--device]" >&2; exit 2 ;;
esac
if [ "$mode" = auto ]; then
    if compgen -G '/dev/ttyUSB*' >/dev/null || compgen -G '/dev/ttyACM*' >/dev/null; then
        mode=device
    else
        mode=sim
    fi
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: run it under Xvfb, e.g. 'xvfb-run -a -s \"-screen 0 1280x800x24\" $0 ${1:-}'." >&2
    exit 1
fi

tool=build/src/ui/qx7719k-tool
if [ "$mode" = device ]; then
    exec "$tool"
fi

# The simulator gets a demo folder with its own copy of the tool, its own comm.set and a com5
# link, so the user's real comm.set is never touched.
demo=build/demo
mkdir -p "$demo"
cp -f "$tool" "$demo/qx7719k-tool"
[ -f "$demo/comm.set" ] || printf '5,9600\r\n' > "$demo/comm.set"
rm -f "$demo/com5" # a link left by a crashed run would satisfy the wait below
# shellcheck disable=SC2086 # QX_SIM_OPTIONS is a list of options
build/tools/sensor-sim/qx7719k-sim --link "$demo/com5" ${QX_SIM_OPTIONS:-} &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -L "$demo/com5" ] && break; sleep 0.05; done
echo "Simulated sensor on $(readlink "$demo/com5") as COM5 (station 1)."
"$demo/qx7719k-tool"
