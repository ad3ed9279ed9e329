#!/usr/bin/env bash
# What this machine gives the engine, with no R in the way (engine_cores.cpp):
# one thread pinned to each core in turn, then one thread (unpinned, as a
# benchmark's one-thread run lands) against every core, round by round, for
# the validation and for the bare Reader on the same texts.
#   bash bench/batch_scaling/cores.sh [DATA] [ROUNDS]
# DATA: the folder of small-a.ndjson and small-a.schema.json (default
# .build/engine-targets/data-full, made by bench/engine_targets.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
data=${1:-.build/engine-targets/data-full}
rounds=${2:-7}
build=.build/batch-scaling
mkdir -p "$build"
mapfile -t engine < <(bash tools/engine-sources.sh src)
# shellcheck disable=SC2046
"$(R CMD config CXX17)" $(R CMD config CXX17FLAGS) -DNDEBUG -Isrc $(bash tools/engine-sources.sh --cflags) \
  bench/batch_scaling/engine_cores.cpp "${engine[@]}" -o "$build/engine_cores" $(bash tools/engine-sources.sh --libs)
schema=$data/small-a.schema.json
texts=$data/small-a.ndjson
cores=$(nproc)
echo "one thread on each core, 100,000 texts, microseconds per text (three rounds):"
for c in $(seq 0 $((cores - 1))); do
  echo "  core $c: $(taskset -c "$c" "$build/engine_cores" "$schema" "$texts" 1 3 100000 | awk '{printf "%s ", $3}')"
done
# rounds LABEL [ENV=VALUE]: one thread then every core, $rounds times over
# the million texts, and the medians and their ratio.
rounds() {
  local label=$1 one=() all=()
  shift
  echo "$label, 1,000,000 texts, one thread then $cores, $rounds rounds:"
  for r in $(seq 1 "$rounds"); do
    one+=("$(env "$@" "$build/engine_cores" "$schema" "$texts" 1 1 | awk '{print $2}')")
    all+=("$(env "$@" "$build/engine_cores" "$schema" "$texts" "$cores" 1 | awk '{print $2}')")
    echo "  round $r: ${one[-1]} s, ${all[-1]} s"
  done
  python3 - "${one[*]}" "${all[*]}" "$cores" "$label" <<'PY'
import statistics, sys
one = [float(x) for x in sys.argv[1].split()]
all_ = [float(x) for x in sys.argv[2].split()]
print("%s, median: one thread %.3f s, %s threads %.3f s, ratio %.2fx (rounds' own ratios %.2f-%.2fx)" % (
    sys.argv[4], statistics.median(one), sys.argv[3], statistics.median(all_),
    statistics.median(one) / statistics.median(all_),
    min(a / b for a, b in zip(one, all_)), max(a / b for a, b in zip(one, all_))))
PY
}
rounds validation
rounds "bare Reader (rapidjson's Reader, a handler that accepts every event)" TARNWICK_BARE_READER=1
