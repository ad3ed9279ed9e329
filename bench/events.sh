#!/usr/bin/env bash
# The validator's cost per event against the bare reader and the plain
# library validator (bench/events.cpp), on three workloads:
#   records   workload 1 of make bench (bench/schemas/records.schema.json)
#   numbers   an array of integers and doubles under one numeric item schema
#   patterns  the pattern-heavy records of bench/patterns.sh
# for the working tree and, when given, a base revision. Instruction counts
# (callgrind, on about 10 MB of each) and wall medians (REPS runs, 100 MB of
# records and numbers), and the R file operation on the same 100 MB files.
#
#   bash bench/events.sh [BASE_REVISION]
# Raw figures go to bench/events.csv; the section "Events" of
# bench/RESULTS.md is written by hand from them.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-}
reps=${REPS:-5}
work=.build/bench-events
data=$work/data
mkdir -p "$data"
cxx="$(R CMD config CXX17) $(R CMD config CXX17STD)"
cxxflags="$(R CMD config CXX17FLAGS) -DNDEBUG $(bash tools/engine-sources.sh --cflags)"
libs=$(bash tools/engine-sources.sh --libs)

build() {  # build SRC_DIR OUT
  # shellcheck disable=SC2046
  $cxx $cxxflags -I"$1" -Ibench -o "$2" bench/events.cpp $(bash tools/engine-sources.sh "$1") $libs
}
$cxx $cxxflags -DEVENTS_LIBRARY -Isrc -Ibench -o "$work/events-library" bench/events.cpp
revs=(worktree)
build src "$work/events-worktree"
if [ -n "$base" ]; then
  rm -rf "$work/base" && mkdir -p "$work/base"
  git archive "$base" src | tar -x -C "$work/base"
  build "$work/base/src" "$work/events-$base"
  revs=("$base" worktree)
fi

g++ -std=gnu++11 -O2 -o "$work/generate" bench/generate.cpp
for size in 10 100; do
  [ -f "$data/records-$size.json" ] || "$work/generate" records "${size}000000" "$data/records-$size.json"
done
cp bench/schemas/records.schema.json "$data/records.schema.json"
python3 - "$data" <<'PY'
import json, os, random, sys
d = sys.argv[1]
json.dump({"type": "array", "items": {"type": "number", "minimum": -1e9, "maximum": 1e9}},
          open(d + "/numbers.schema.json", "w"))
for size in (10, 100):
    path = "%s/numbers-%d.json" % (d, size)
    if os.path.exists(path):
        continue
    r = random.Random(size)
    with open(path, "w") as out:
        out.write("[")
        written, first = 0, True
        while written < size * 1000000:
            chunk = ",".join(str(r.randrange(-10**6, 10**6)) if r.random() < 0.5 else repr(round(r.uniform(-1e6, 1e6), 4))
                             for _ in range(10000))
            out.write(chunk if first else "," + chunk)
            written += len(chunk) + 1
            first = False
        out.write("]")
PY
if [ ! -f "$data/patterns-10.json" ]; then
  PATTERNS_DATA_ONLY=1 bash bench/patterns.sh
  cp .build/bench-patterns/schema.json "$data/patterns.schema.json"
  cp .build/bench-patterns/doc.json "$data/patterns-10.json"
fi

count() {  # count BINARY MODE SCHEMA DOC: instructions of the whole process
  command -v valgrind >/dev/null 2>&1 || { echo NA; return; }
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1; exit}'
  rm -f "$out"
}
median() {  # median BINARY MODE SCHEMA DOC
  for _ in $(seq "$reps"); do "$@" | sed -n 's/.*seconds=\([0-9.e-]*\).*/\1/p'; done |
    sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

csv=bench/events.csv
echo "revision,workload,mode,instructions_10mb,median_seconds_100mb" > "$csv"
for rev in "${revs[@]}"; do
  label=$rev
  [ "$rev" = worktree ] && label="worktree@$(git rev-parse --short HEAD)"
  for w in records numbers patterns; do
    for mode in floor library engine; do
      bin=$work/events-$rev
      [ "$mode" = library ] && bin=$work/events-library
      i=$(count "$bin" "$mode" "$data/$w.schema.json" "$data/$w-10.json")
      s=NA
      [ -f "$data/$w-100.json" ] && s=$(median "$bin" "$mode" "$data/$w.schema.json" "$data/$w-100.json")
      echo "$label,$w,$mode,$i,$s" | tee -a "$csv"
    done
  done
done

export R_LIBS=${R_LIBS:-$PWD/.lib}
# The R file operation on the same files, from the package installed by make
# setup (the working tree).
cat > "$work/file.R" <<'REOF'
library(tarnwick)
a <- commandArgs(TRUE)
s <- readChar(a[1], file.size(a[1]), useBytes = TRUE)
invisible(validate_jsonfile_with_schema(a[2], s))
t <- replicate(as.integer(a[3]), system.time(validate_jsonfile_with_schema(a[2], s))[["elapsed"]])
cat(median(t), "\n")
REOF
for w in records numbers; do
  s=$(Rscript "$work/file.R" "$data/$w.schema.json" "$data/$w-100.json" "$reps")
  echo "worktree@$(git rev-parse --short HEAD),$w,r-file-operation,NA,$s" | tee -a "$csv"
done
