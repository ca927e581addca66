#!/bin/sh
# Builds the `bench` preset, runs every bench/*_benchmark program with JSON
# output and prints one table of ratios, each measured side by side in the
# same run: Row, N, plugin/baseline and, where cereal runs too,
# plugin/cereal. Rows are the benchmarks named <Row>/<variant>/<N>; a row
# with a "ratio" counter (memory) prints that counter.
#
#   scripts/bench.sh [--quick] [PROGRAM...]   (PROGRAM: e.g. pipe_codec)
#
# Each case runs three times and its fastest run counts, which keeps other
# work on the machine out of the figures as far as it can; the runs of all
# cases are taken in a random order, so no case always finds the heap as
# the same earlier case left it. --quick: one shorter run each (noisier).
# JSON results are kept in build/bench/results/.
set -eu
cd "$(dirname "$0")/.."

min_time=0.5
repetitions=3
if [ "${1:-}" = "--quick" ]; then
  min_time=0.1
  repetitions=1
  shift
fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j"${BENCH_JOBS:-6}" >/dev/null

results=build/bench/results
mkdir -p "$results"
rm -f "$results"/*.json
if [ "$#" -gt 0 ]; then
  programs=""
  for name in "$@"; do programs="$programs build/bench/bench/${name%_benchmark}_benchmark"; done
else
  programs=$(ls build/bench/bench/*_benchmark)
fi
for program in $programs; do
  name=$(basename "$program")
  echo "running $name" >&2
  "$program" --benchmark_format=json --benchmark_out_format=json --benchmark_out="$results/$name.json" \
    --benchmark_min_time="$min_time" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true >/dev/null
done

python3 - "$results" <<'PY'
import glob, json, os, sys

rows = {}   # (row, n) -> {variant: value}
places = {}  # (row, n) -> where the row is registered, for the table's order
for program, path in enumerate(sorted(glob.glob(os.path.join(sys.argv[1], "*.json")))):
    with open(path) as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        parts = b["name"].split("/")
        if len(parts) < 3 or parts[1] not in ("baseline", "plugin", "cereal"):
            continue
        key = (parts[0], parts[2])
        # Repetitions run in a random order: the table follows the program,
        # the registration of the row's first case, and N.
        place = (program, b.get("family_index", 0), int(parts[2]) if parts[2].isdigit() else 0)
        places[key] = min(places.get(key, place), place)
        entry = rows.setdefault(key, {})
        # The fastest repetition; memory ratios are the same in each.
        entry[parts[1]] = min(entry.get(parts[1], b["real_time"]), b["real_time"])
        if "ratio" in b:
            entry["ratio"] = b["ratio"]

print("| Row | N | plugin/baseline | plugin/cereal |")
print("|---|---:|---:|---:|")
for key in sorted(rows, key=lambda k: places[k]):
    entry = rows[key]
    if "ratio" in entry:
        first = "%.2f (of the encoded size)" % entry["ratio"]
    elif "plugin" in entry and "baseline" in entry:
        first = "%.2f" % (entry["plugin"] / entry["baseline"])
    else:
        continue
    second = "%.2f" % (entry["plugin"] / entry["cereal"]) if "plugin" in entry and "cereal" in entry else ""
    print("| %s | %s | %s | %s |" % (key[0], key[1], first, second))
PY
