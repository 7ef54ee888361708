#!/usr/bin/env bash
# Where the instructions of one measurement round trip go: qx-bench-roundtrip under callgrind,
# one contender at a time, counting only inside timedTurn() (the timed part: the click, the
# reply, and for the tool the paint and flush of what it changed). Instruction counts do not
# depend on the machine's load, so this is the figure to argue a change of the reply path with.
#   bench/callgrind.sh                  tool, core and libmodbus
#   bench/callgrind.sh tool             one of them
#   QX_CALLGRIND_COUNT=N                timed turns per contender (default 200)
#   QX_CALLGRIND_WARMUP=N               uncounted turns before them (default 300, by which the glyph
#                                       tiles of the values shown have been made)
#   QX_CALLGRIND_LINE_SPEED=BAUD        through the emulated line at BAUD (--line-speed), where the
#                                       reply comes a character at a time: the wake-ups per
#                                       transaction are printed too. Valgrind runs one thread at a
#                                       time, so a slow turn may find two characters at once.
#   QX_BENCH_BUILD=dir                  build directory (default: build)
# Prints per transaction: the total, then the functions that cost most (inclusive), then the
# parts named in the README's breakdown. The callgrind files stay in the printed folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh valgrind
build=${QX_BENCH_BUILD:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target qx-bench-roundtrip >/dev/null
count=${QX_CALLGRIND_COUNT:-200}
line=()
[ -n "${QX_CALLGRIND_LINE_SPEED:-}" ] && line=(--line-speed "$QX_CALLGRIND_LINE_SPEED")
warmup=${QX_CALLGRIND_WARMUP:-300}
turns=$count
out=$(mktemp -d /tmp/qx-callgrind.XXXXXX)
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d) && export XDG_RUNTIME_DIR
contenders=("$@")
[ ${#contenders[@]} -eq 0 ] && contenders=(tool core libmodbus)

# Parts of the reply path, by the function whose inclusive cost is the part.
parts=(
    'QTextDocument::setPlainText'
    'QLineEdit::setText'
    'QWidgetRepaintManager::sync'
    'QWidgetRepaintManager::paintAndFlush'
    'QWidgetRepaintManager::flush('
    'QLineEdit::paintEvent'
    'QPlainTextEdit::paintEvent'
    'QLabel::paintEvent'
    'QFusionStyle::drawPrimitive'
    'QRasterPaintEngine::alphaPenBlt'
    'hb_shape_full'
    'replyToolTip'
    'QtSerialControl::onReadyRead'
    'QtSerialControl::onReadable'
    'MonitorFeed::bytesRead'
    'QTimer::start('
    'QtSerialControl::output'
    'Transactions::OnComm'
    'Transactions::comDoOnceClick'
    'g_main_context_iteration'
    'QEventDispatcherUNIX::processEvents'
    'QSocketNotifier::event'
    'modbus_read_registers'
)

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), callgrind, $count timed turns + $warmup warm-up each," \
     "${line[*]:-fast pty,} instructions per transaction; files in $out"
for who in "${contenders[@]}"; do
    file=$out/$who.callgrind
    valgrind --tool=callgrind --callgrind-out-file="$file" --collect-atstart=no \
        --toggle-collect='*timedTurn*' \
        "$build/bench/qx-bench-roundtrip" --only "$who" --count "$count" --warmup "$warmup" "${line[@]}" \
        >"$out/$who.log" 2>&1 || { echo "$who: the run failed, see $out/$who.log"; tail -5 "$out/$who.log"; }
    callgrind_annotate --inclusive=yes --threshold=100 "$file" >"$out/$who.inclusive" 2>/dev/null
    total=$(awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1; exit}' "$out/$who.inclusive")
    echo "== $who: $((total / turns)) instructions per transaction"
    # The heaviest functions, without the benchmark's own frames around the turn.
    awk -v turns="$turns" -v total="$total" '
        /^-+$/ { dashes++; next }
        dashes >= 3 && NF >= 2 && $1 ~ /^[0-9,]+$/ {
            ir = $1; gsub(",", "", ir);
            name = $0; sub(/^ *[0-9,]+ +(\([^)]*\) +)?/, "", name);
            if (name ~ /timedTurn|main|_start|__libc|std::function|roundtrip.cpp|_M_invoke/) next;
            if (shown++ < 25) printf "  %9d  %5.1f %%  %s\n", ir / turns, 100 * ir / total, substr(name, 1, 110);
        }' "$out/$who.inclusive"
    # Wake-ups: calls of the serial control's reader (each one read of the descriptor); callgrind
    # counts calls in the warm-up turns too.
    callgrind_annotate --tree=caller --threshold=100 "$file" 2>/dev/null |
        awk -v turns="$((count + warmup))" '/< .*QtSerialControl::DirectReader::event/ && match($0, /\(([0-9,]+)x\)/) {
            n = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", n); s += n }
            END { if (s) printf "  %9.1f  reads of the line per transaction\n", s / turns }'
    echo "  -- parts"
    for part in "${parts[@]}"; do
        awk -v turns="$turns" -v total="$total" -v part="$part" '
            index($0, part) && $1 ~ /^[0-9,]+$/ {
                ir = $1; gsub(",", "", ir);
                printf "  %9d  %5.1f %%  %s\n", ir / turns, 100 * ir / total, part; exit
            }' "$out/$who.inclusive"
    done
done
