# The device search's part of bench/run.sh, which sources this file: its benchmark run and its
# group of rows in the table. Each figure is printed beside the floor it is held against.
search_bench() {
    bench search "$bin/qx-bench-search"
}

search_rows() {
    row search.stage1.ratio "search, stage 1: time / floor" \
        "address read at 4800, 9600, 14400, 19200 (the tool at 9600 first), one sensor at 113 at 19200 and its one measurement read: start to the port back at 9600, against the sum of request, normal reply (10 bits a character, replies paced by the simulated sensor) and 100 ms allowance over the 5 probes sent"
    row search.stage1.ms "search, stage 1: time" "as above, the driver of the search window on the real Qt serial control"
    row search.stage1.floor_ms "search, stage 1: floor" "the wire and allowance times of the probes sent"
    row search.stage2.ratio "search, stage 2: time / floor" \
        "the address read, then the measurement read to each of 1-247 at 9600, nobody answering: start to end, against the same floor over the 248 probes"
    row search.stage2.ms "search, stage 2: time" "as above"
    row search.stage2.floor_ms "search, stage 2: floor" "the wire and allowance times of the 248 probes"
    row search.rate_change.median "search: one change of rate" "close, new settings, open of the port, median of 21"
}
