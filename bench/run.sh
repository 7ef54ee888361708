#!/usr/bin/env bash
# Builds the benchmarks, runs each once, and ends with one table: every budget a user can feel,
# the figure, what it includes, and PASS or FAIL. Exits non-zero when a budget is missed or a
# run broke. bench/README.md says how each figure is taken.
#   bench/run.sh          about 4 minutes of runs (a shared 15-CPU machine); the build comes first:
#                         minutes from a clean tree, seconds when built
#   QX_BENCH_BUILD=dir    build directory (default: build, the default preset's)
# A new figure is one row() line below, naming the line its benchmark prints.
set -uo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 0 ] || { echo "usage: $0" >&2; exit 2; }

scripts/ensure-deps.sh || exit 1
build=${QX_BENCH_BUILD:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$build" --target qx-bench || exit 1

export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d) && export XDG_RUNTIME_DIR
out=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR" "$out"' EXIT
bin=$build/bench

# Runs one benchmark, its lines shown as they come and kept for the table.
bench() {
    local name=$1
    shift
    echo "== $name: $*"
    "$@" 2>&1 | tee "$out/$name.txt"
}

started=$(date +%s)
echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD)," \
    "$(nproc) CPUs ($(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1))," \
    "load $(cut -d' ' -f1-3 /proc/loadavg)"
bench display "$bin/qx-bench-displaylatency"
bench polling "$bin/qx-bench-polling"
bench line9600 "$bin/qx-bench-roundtrip" --line-speed 9600 --count 300 --warmup 20
bench line19200 "$bin/qx-bench-roundtrip" --line-speed 19200 --count 300 --warmup 20
bench roundtrip "$bin/qx-bench-roundtrip"
bench tcp "$bin/qx-bench-tcproundtrip"
bench startup "$bin/qx-bench-startup"
bench idle "$bin/qx-bench-idle"
bench monitor "$bin/qx-bench-monitor"
bench trend "$bin/qx-bench-trend"
. bench/search.sh && search_bench
elapsed=$(($(date +%s) - started))

# One row of the table: the line KEY a benchmark printed ("KEY VALUE UNIT [(target OP LIMIT)
# PASS|FAIL]"), named and explained. A figure without a target shows no budget; a line that
# never came is a FAIL.
failed=0
row() {
    local key=$1 name=$2 includes=$3 line rest value unit budget verdict
    line=$(grep -h -m1 "^$key " "$out"/*.txt)
    if [ -z "$line" ]; then
        value="(no figure)" budget="" verdict=FAIL
    else
        rest=${line#"$key "}
        rest=${rest%% (target*}
        value=$(awk '{ v = $1 + 0; $1 = (v == int(v) || v >= 100 ? sprintf("%.0f", v) : sprintf("%.4g", v))
                       print }' <<<"$rest")
        unit=$(awk '{ $1 = ""; sub(/^ +/, ""); print }' <<<"$rest")
        budget=$(sed -n 's/.*(target \([^ ]*\) \([^)]*\)).*/\1 \2/p' <<<"$line" |
            awk -v unit="$unit" '{ printf "%s %s%s", $1, $2 + 0, unit == "" ? "" : " " unit }')
        verdict=$(awk '$NF == "PASS" || $NF == "FAIL" { print $NF }' <<<"$line")
    fi
    [ "$verdict" = FAIL ] && failed=1
    printf '| %s | %s | %s | %s | %s |\n' "$name" "$value" "$includes" "$budget" "$verdict"
}

echo
echo "## Budgets ($((elapsed / 60)) min $((elapsed % 60)) s of runs)"
echo
echo "| figure | value | what it includes | budget | |"
echo "|---|---|---|---|---|"
row display.latency.p99 "reply to painted, p99" \
    "last reply byte written to the tool's pty (a responder thread answering at once) to the five widgets the reply changes painted and the backing store flushed; 2000 replies"
row polling.cpu_share "polling at 50 ms, all open: CPU, share of one core" \
    "the whole process, user and system, 600 ticks: request, reply, window, line monitor (ring of 100 000 rows full) and trend (a day held on 全部, redrawn once a pixel column of time, at least once a second) all open; the bench's sensor commands taken out"
row polling.cpu_per_tick "the same, CPU a tick" "as above"
row polling.alone.cpu_per_tick "polling at 50 ms, the window alone: CPU a tick" \
    "the same run before the monitor's and the trend's windows are opened (the trend's ring filling)"
row polling.replies_lost "the same, replies lost" "ticks whose whole reply never reached txtState"
row polling.jitter.p99 "the same, tick jitter p99" "the distance of each Timer2 period from 50 ms"
row line9600.ratio.median "9600 baud: tool / libmodbus, median" \
    "click on 单次 to the values painted, against modbus_read_registers, each through its own emulated cable (10 bits a character both ways) to its own simulated sensor; 300 timed turns each after 20"
row line9600.tool.median "9600 baud: the tool's median" "the line's floor is 17 characters, 17.7 ms"
row line9600.libmodbus.median "9600 baud: libmodbus's median" "the same cable and sensor kind"
row line9600.failed "9600 baud: failed transactions" "both contenders, time-outs and wrong values"
row line19200.ratio.median "19200 baud: tool / libmodbus, median" "as at 9600"
row line19200.tool.median "19200 baud: the tool's median" "the floor is 8.9 ms"
row line19200.libmodbus.median "19200 baud: libmodbus's median" "the same cable and sensor kind"
row line19200.failed "19200 baud: failed transactions" "both contenders"
row roundtrip.ratio.median "bare pty: tool / libmodbus, median" \
    "the same round trip without the line's pacing, 2000 timed turns each after 200"
row roundtrip.tool.median "bare pty: the tool's median" "click to the values painted"
row roundtrip.failed "bare pty: failed transactions" "both contenders"
row tcp.ratio.median "RTU over TCP: loopback TCP / pty, median" \
    "the serial control alone, poll written to the nine-byte reply taken, against the same simulated sensor listening with --tcp and on its pty, taking turns; 2000 each"
row tcp.failed "RTU over TCP: failed transactions" "both, time-outs and wrong values"
row startup.shown.median "start to shown, median" \
    "exec of a probe that starts as the tool does to its first turn of the event loop after the first expose; 20 starts"
row startup.peak_rss "peak RSS" "the larger of the probe's peak and the real tool's VmHWM once idle, file pages included"
row idle.wakeups_per_s "idle with the port open: wake-ups a second" \
    "context switches of all the tool's threads over 30 s, port open on the simulated sensor, no polling"
row monitor.cpu_ratio "line monitor: CPU a tick, open / without" \
    "the whole process at 50 ms polling, monitor open with its ring full against nothing observing the line; eight rounds of each, alternating"
row monitor.replies_lost "line monitor: replies lost" "all rounds"
row trend.redraw_all.median "trend: a day redrawn, median" \
    "1 728 000 points a series held, 全部 decimated, handed to the plot and painted into the backing store (960 × 600); 60 redraws"
row trend.redraw_all.p99 "trend: a day redrawn, p99" "the same"
search_rows
broken=$(grep -h ' run broken: ' "$out"/*.txt)
if [ -n "$broken" ]; then
    echo
    echo "$broken"
    failed=1
fi
exit $failed
