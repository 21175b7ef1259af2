#!/usr/bin/env bash
# Runs a benchmark program of this build and of an anchor build (another checkout, such as main,
# built the same way) turn about, ours first, and prints the median wall and processor time of
# every benchmark on each side, so a busy machine slows both alike.
#   bench/compare-with-anchor.sh ANCHOR_BUILD PROGRAM [ROUNDS] [FILTER]
# e.g. bench/compare-with-anchor.sh /tmp/main/build marks 5 'draw frame.*/200'
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
anchor=$1 program=$2 rounds=${3:-5} filter=${4:-.}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

for ((i = 0; i < rounds; i++)); do
    for side in ours anchor; do
        dir="$top/build"
        [ "$side" = anchor ] && dir="$anchor"
        "$dir/bench/$program" --benchmark_filter="$filter" --benchmark_out="$out/$side-$i.json" \
            --benchmark_out_format=json >/dev/null 2>&1
    done
done

/usr/bin/python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
figures = {}
for side in ("ours", "anchor"):
    for i in range(rounds):
        with open(f"{out}/{side}-{i}.json") as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") == "aggregate":
                    continue
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b.get("time_unit", "ns")]
                entry = figures.setdefault((side, b["name"]), ([], []))
                entry[0].append(b["real_time"] * scale)
                entry[1].append(b["cpu_time"] * scale)
print(f"{'side':7} {'benchmark':48} {'wall ms':>10} {'cpu ms':>10}  (medians of {rounds} runs each)")
for (side, name), (wall, cpu) in sorted(figures.items(), key=lambda kv: (kv[0][1], kv[0][0])):
    print(f"{side:7} {name:48} {statistics.median(wall):10.1f} {statistics.median(cpu):10.1f}")
PY
