#!/usr/bin/env bash
# The batch workload of make bench: builds the compiled-once C++ loop from
# the same snapshot as the package, generates the data (once) and runs
# bench/batch/run.R. Started by bench/run.sh with its environment; BATCH_MB
# sets the size of the big NDJSON file (default 1000).
set -uo pipefail
cd "${BENCH_ROOT:?run through bench/run.sh (make bench)}"

data=$BENCH_DATA/batch
mb=${BATCH_MB:-1000}
[ "${BENCH_QUICK:-0}" = 1 ] && mb=${BATCH_MB:-100}
stamp="$(cksum < bench/batch/generate.py) $mb"
if [ "$(cat "$data/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "generating the batch data into $data"
  python3 bench/batch/generate.py "$data" "$mb" || exit 1
  echo "$stamp" > "$data/stamp"
fi
# shellcheck disable=SC2086
$BATCH_CXX -I"$BATCH_SRC" -o "$BENCH_BIN/batch-driver" bench/batch/driver.cpp $BATCH_ENGINE_SRC $(bash tools/engine-sources.sh --libs) ||
  { echo "batch driver does not build" >&2; exit 1; }
out=$BENCH_ROOT/bench/batch
[ "${BENCH_QUICK:-0}" = 1 ] && out=$BENCH_ROOT/.build/bench-out/batch && mkdir -p "$out"
results_md=""
[ "${BENCH_QUICK:-0}" = 1 ] && results_md=$BENCH_ROOT/.build/bench-out/RESULTS.md
BATCH_DATA=$data BATCH_DRIVER=$BENCH_BIN/batch-driver BATCH_OUT=$out BATCH_RESULTS_MD=$results_md \
  Rscript "$BENCH_SCRIPTS/batch/run.R"
