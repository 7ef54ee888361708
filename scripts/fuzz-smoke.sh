#!/usr/bin/env bash
# Short, fixed fuzzing runs for CI: builds only the libFuzzer targets of the fuzz preset and
# runs each one from its seed corpus for a fixed number of inputs with a fixed seed, so the run
# takes seconds and is the same every time. Any crash, sanitizer report or failed property
# fails the script; the input that caused it is left in build-fuzz/artifacts/.
#
#   scripts/fuzz-smoke.sh            every target, FUZZ_RUNS inputs each (default 50000)
#   scripts/fuzz-smoke.sh number     only fuzz_number
#
# Long runs (not part of CI) are in the README, section Reliability.
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${FUZZ_RUNS:-50000}"
build=build-fuzz
targets=(replydecoder number requests settingsfile search)
if [ $# -gt 0 ]; then targets=("$@"); fi

cmake --preset fuzz >/dev/null
cmake --build "$build" --target $(printf 'fuzz_%s ' "${targets[@]}")

artifacts="$build/artifacts"
mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
for t in "${targets[@]}"; do
    seeds="fuzz/corpus/$t"
    # New inputs go to a scratch directory, never into the committed seeds.
    mkdir -p "$work/$t"
    log="$work/$t.log"
    # comm.set may be larger than libFuzzer's default limit: cover the 4 KiB bound.
    extra=()
    if [ "$t" = settingsfile ]; then extra=(-max_len=4200); fi
    start=$SECONDS
    if "$build/fuzz/fuzz_$t" -runs="$runs" -seed=1 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$t-" "${extra[@]}" "$work/$t" "$seeds" >"$log" 2>&1; then
        done_line=$(grep -E '^Done [0-9]+ runs' "$log" | tail -1)
        echo "fuzz_$t: ok, ${done_line#Done } ($((SECONDS - start)) s)"
    else
        status=1
        echo "fuzz_$t: FAILED" >&2
        grep -E 'fuzz_[a-z]+:|ERROR|runtime error|SUMMARY|Test unit written' "$log" >&2 || tail -40 "$log" >&2
    fi
done
exit $status
