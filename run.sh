#!/usr/bin/env bash
# Builds the tool and the simulated sensor (nothing else) and starts the tool.
#   ./run.sh             with the simulated sensor when no USB serial adapter is attached
#   ./run.sh --simulate  always with the simulated sensor (a demo folder of its own)
#   ./run.sh --device    always on the real ports (comm.set beside the built tool)
#   QX_SIM_OPTIONS="--log --fault split" ./run.sh --simulate   passes options to the simulator
# The build lives in build-run/ (preset "run": no tests, no benchmarks); ./test.sh builds and
# tests everything in build/.
set -euo pipefail
cd "$(dirname "$0")"

mode=auto
case "${1:-}" in
    --simulate) mode=sim ;;
    --device) mode=device ;;
    "") ;;
    -h | --help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "usage: $0 [--simulate|--device]" >&2; exit 2 ;;
esac

# The window needs a display; say so before spending a minute on the build.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "没有显示（DISPLAY 未设置）：请在桌面会话中运行，或用 ssh -X 登录后运行，或运行 xvfb-run $0${1:+ $1}" >&2
    exit 1
fi

scripts/ensure-deps.sh

# One progress line while building; the whole compiler output only when something fails.
build="build-run"
mkdir -p "$build"
started=$SECONDS
if [ -t 1 ]; then tty=1; else tty=0; fi
show() { if [ "$tty" = 1 ]; then printf '\r\033[K%s' "$1"; fi; }
fail() {
    show ""
    echo "$1（完整输出在 $2）：" >&2
    grep -v '^\[[0-9]*/[0-9]*\] ' "$2" >&2 || true
    exit 1
}
show "配置 ..."
cmake --preset run >"$build/configure.log" 2>&1 || fail "配置失败" "$build/configure.log"
set +e
cmake --build --preset run 2>&1 | tee "$build/build.log" | while IFS= read -r line; do
    case "$line" in
        \[*/*\]*) show "构建 ${line%%]*}]" ;;
    esac
done
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || fail "构建失败" "$build/build.log"
show ""
echo "已构建 qx7719k-tool 和 qx7719k-sim（$((SECONDS - started)) 秒）"

if [ "$mode" = auto ]; then
    if compgen -G '/dev/ttyUSB*' >/dev/null || compgen -G '/dev/ttyACM*' >/dev/null; then
        mode=device
    else
        mode=sim
    fi
fi

tool=$build/src/ui/qx7719k-tool

# The port number stored in a comm.set, when it names one of COM1..COM16.
stored_port() {
    local n
    [ -f "$1" ] || return 1
    n=$(head -c 64 "$1" | tr -d '\r' | head -n 1 | cut -d, -f1)
    [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] && [ "$n" -le 16 ] || return 1
    echo "$n"
}

if [ "$mode" = device ]; then
    if port=$(stored_port "$build/src/ui/comm.set"); then
        echo "工具使用 COM$port（$build/src/ui/comm.set 中保存的串口）"
    else
        echo '工具首次启动：请在“串口号”中选择串口，再点“保存设置”'
    fi
    exec "$tool"
fi

# The simulator gets a demo folder with its own copy of the tool, its own comm.set and a comN
# link, so the user's real comm.set is never touched.
demo=$build/demo
mkdir -p "$demo"
cp -f "$tool" "$demo/qx7719k-tool"
if ! port=$(stored_port "$demo/comm.set"); then
    port=5
    printf '5,9600\r\n' > "$demo/comm.set"
fi
link=$demo/com$port
rm -f "$link" # a link left by a crashed run would satisfy the wait below
# The simulator's first line on stdout is its pty; it goes to a file so that only the line
# below tells it. Its stderr (--log) stays on the terminal.
# shellcheck disable=SC2086 # QX_SIM_OPTIONS is a list of options
$build/tools/sensor-sim/qx7719k-sim --link "$link" ${QX_SIM_OPTIONS:-} >"$demo/sim.out" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -L "$link" ] && break
    kill -0 "$sim" 2>/dev/null || break
    sleep 0.05
done
if [ ! -L "$link" ]; then
    echo "模拟传感器没有启动（$build/tools/sensor-sim/qx7719k-sim）" >&2
    exit 1
fi
echo "模拟传感器在 $(readlink "$link")，工具使用 COM$port"
"$demo/qx7719k-tool"
