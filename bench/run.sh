#!/usr/bin/env bash
# Builds and runs every benchmark with its default (short) settings, prints each figure and a
# PASS or FAIL line per target, and exits non-zero when any target was missed.
#   bench/run.sh            about two minutes
#   bench/run.sh --long     polling for 20000 ticks at 50 ms (about 17 minutes more)
#   QX_BENCH_BUILD=dir      build directory (default: build, the default preset's)
set -uo pipefail
cd "$(dirname "$0")/.."
ticks=600
case "${1:-}" in
    --long) ticks=20000 ;;
    "") ;;
    *) echo "usage: $0 [--long]" >&2; exit 2 ;;
esac

scripts/ensure-deps.sh || exit 1
build=${QX_BENCH_BUILD:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$build" --target qx-bench || exit 1

export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d) && export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
bin=$build/bench
verdicts=()
failed=0
run() {
    local name=$1
    shift
    echo "== $name: $*"
    if "$@"; then
        verdicts+=("PASS $name")
    else
        verdicts+=("FAIL $name")
        failed=1
    fi
}

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
run roundtrip "$bin/qx-bench-roundtrip"
# The same with the three sensors sharing one CPU, where the core/libmodbus ratio of a run does
# not depend on where the scheduler put each sensor.
run roundtrip-pinned "$bin/qx-bench-roundtrip" --sensors-on-cpu $(($(nproc) - 1))
run display "$bin/qx-bench-displaylatency"
# The same reply after a wait as long as a 9600-baud round trip's (figures only, no target).
run display-after-wait "$bin/qx-bench-displaylatency" --reply-delay-us 9000 --count 300 --warmup 20
run line9600 "$bin/qx-bench-roundtrip" --line-speed 9600 --count 300 --warmup 20
run line19200 "$bin/qx-bench-roundtrip" --line-speed 19200 --count 300 --warmup 20
# What this machine charges any program (work after a wait, a hand-over to another thread), to
# read the core and line figures by.
run machine "$bin/qx-bench-machine"
run polling "$bin/qx-bench-polling" --ticks "$ticks"
run monitor "$bin/qx-bench-monitor" --ticks "$ticks"
run startup "$bin/qx-bench-startup"
run idle "$bin/qx-bench-idle"
run trend "$bin/qx-bench-trend"

echo "== summary"
printf '%s\n' "${verdicts[@]}"
exit $failed
