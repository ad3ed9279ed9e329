#!/usr/bin/env bash
# Engine targets: two revisions of the package side by side in one run, each
# installed into a private library of its own, against the bare rapidjson
# Reader and ajv, on the targets of the engine switch:
#
#   1. the R file operation (validate_jsonfile_with_schemafile) on valid
#      records, wall time as a ratio to the bare Reader over the same file
#      (bench/engine_targets/reader.cpp), on the records of bench/run.sh,
#      order records with patterns and enums, and numbers; and instructions
#      per value (callgrind) of each revision's engine without R
#      (bench/engine_targets/engine.cpp) and of the Reader;
#   2. validate_json() and validate_ndjson() per document on small documents
#      (200 bytes, draft 04; 400 bytes, draft 07 with $ref, const,
#      if/then/else and patterns), on one thread and on all cores, against
#      ajv's compiled validator (bench/engine_targets/ajv.js); validate_json()
#      on 1,000,000 texts on all cores against one thread;
#   3. compiling: tarnwick_schema() (json_schema() before the rename) on the
#      1,000-property schema, the 200-definition schema and 1,000 patterns.
#
#   bash bench/engine_targets.sh [BEFORE [AFTER]]
#
# BEFORE defaults to bcf4a79 (the last revision on the engine of
# src/schema/), AFTER to HEAD; both can also be given as environment
# variables BEFORE= and AFTER=. Any revision of this repository works: it is
# exported with git archive and installed with R CMD INSTALL into
# .build/engine-targets/rev-SHORT/lib (kept for the next run while the
# revision is the same). Its engine driver is built from its own src/, the
# sources its own tools/engine-sources.sh lists: the engine its package runs
# (that of src/schema/ where the revision has that directory, else the
# compiler and evaluator of src/program/ and src/evaluate/).
#
# Environment: QUICK=1 small sizes, 3 repetitions, 2 threads for "all
# cores", results to .build/engine-targets/out/ instead of bench/;
# REPS=N rounds (default 5; every figure is the median); INNER=N timings of
# each batch operation in every round (default 3); JOBS=N cores
# for the builds (default 4); THREADS_ALL=N the threads of the all-core
# measurements (default: every core; they run once, at the end);
# BUILD_ONLY=1 installs the revisions and builds the drivers only;
# NOTE="..." a sentence on what else ran on the machine, for the report;
# OUT_DIR=DIR where the CSV and RESULTS.md go instead (a copy of
# bench/RESULTS.md with the section).
#
# Writes bench/engine_targets.csv (one row per measured quantity: before,
# after, target, verdicts) and the section "Engine targets" of
# bench/RESULTS.md (replaced when there), and prints the tables. Raw
# timings: .build/engine-targets/raw-full.csv (QUICK=1: raw-quick.csv).
set -euo pipefail
# The run reads a copy of this script and of bench/engine_targets/, so that
# editing them while it runs changes nothing of the run.
if [ -z "${ENGINE_TARGETS_ROOT:-}" ]; then
  cd "$(dirname "$0")/.."
  rm -rf .build/engine-targets/scripts
  mkdir -p .build/engine-targets/scripts
  cp bench/engine_targets.sh .build/engine-targets/scripts/
  cp -r bench/engine_targets .build/engine-targets/scripts/
  cp bench/pattern_speed/compile.R .build/engine-targets/scripts/engine_targets/
  ENGINE_TARGETS_ROOT=$PWD exec bash .build/engine-targets/scripts/engine_targets.sh "$@"
fi
cd "$ENGINE_TARGETS_ROOT"
root=$PWD
scripts=$root/.build/engine-targets/scripts/engine_targets
quick=${QUICK:-0}
before_rev=${1:-${BEFORE:-bcf4a79}}
after_rev=${2:-${AFTER:-HEAD}}
jobs=${JOBS:-4}
if [ "$quick" = 1 ]; then
  reps=${REPS:-3}; big=10; small=1; texts=100000; docs=10000; threads_all=${THREADS_ALL:-2}
  out=${OUT_DIR:-$root/.build/engine-targets/out}
else
  reps=${REPS:-5}; big=100; small=10; texts=1000000; docs=100000; threads_all=${THREADS_ALL:-$(nproc)}
  out=${OUT_DIR:-$root/bench}
fi
work=$root/.build/engine-targets
started=$(date -u +%s)
# A quick run keeps its data and raw figures apart, so that it never
# replaces a full run's.
tag=full; [ "$quick" = 1 ] && tag=quick
data=$work/data-$tag
mkdir -p "$work" "$data" "$out"
load_csv=$work/load-$tag.csv
echo "when,load1,load5,load15,utc" > "$load_csv"
load() { echo "$1,$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' ','),$(date -u +%H:%M)" >> "$load_csv"; }
load start
raw=$work/raw-$tag.csv
echo "phase,role,workload,what,threads,seconds,units" > "$raw"

resolve() { git rev-parse --verify -q "$1^{commit}" || { echo "no such revision: $1" >&2; exit 1; }; }
before_sha=$(resolve "$before_rev")
after_sha=$(resolve "$after_rev")
echo "== before: $before_rev ($(git rev-parse --short "$before_sha")), after: $after_rev ($(git rev-parse --short "$after_sha"))"

# --- builds: each revision installed, its engine driver; the Reader --------

cxx="$(R CMD config CXX17) $(R CMD config CXX17STD)"
rflags="$(R CMD config CXX17FLAGS) -DNDEBUG"
cat > "$work/cc.sh" <<'SH'
#!/bin/sh
# cc.sh OBJ_DIR SRC_ROOT FILE: FILE compiled into OBJ_DIR with $ET_CXX $ET_CXXFLAGS.
rel=${3#"$2"/}
exec $ET_CXX $ET_CXXFLAGS -I"$2" -c "$3" -o "$1/$(echo "$rel" | tr / _).o"
SH

install_revision() {  # install_revision SHA: .build/engine-targets/rev-SHORT/{lib,engine}
  local sha=$1 short dir tools kind engine_stamp
  short=$(git rev-parse --short "$sha")
  dir=$work/rev-$short
  tools=$dir/tree/tools/engine-sources.sh
  if [ "$(cat "$dir/stamp" 2>/dev/null)" = "$sha" ]; then
    echo "== $short: installed already ($dir)"
  else
    rm -rf "$dir"; mkdir -p "$dir/tree" "$dir/lib" "$dir/obj"
    git archive "$sha" | tar -x -C "$dir/tree"
    echo "== $short: R CMD INSTALL (MAKEFLAGS=-j$jobs) into $dir/lib"
    # As bench/install.sh: revisions from before rapidjson was vendored find
    # this checkout's copy.
    (cd "$dir/tree" && MAKEFLAGS=-j$jobs RAPIDJSON_INCLUDE_DIR=$root/src/vendor/rapidjson \
       R CMD INSTALL --no-multiarch --no-test-load -l "$dir/lib" . > "$dir/install.log" 2>&1) ||
      { tail -40 "$dir/install.log" >&2; echo "install of $short failed: $dir/install.log" >&2; exit 1; }
    [ -f "$tools" ] || tools=$root/tools/engine-sources.sh
    kind=old; [ -d "$dir/tree/src/schema" ] || kind=new
    echo "$kind" > "$dir/kind"
    echo "== $short: the engine's sources ($kind engine), $jobs at a time"
    mapfile -t sources < <({ bash "$tools" "$dir/tree/src"
                             for sub in program evaluate verdict json; do ls "$dir/tree/src/$sub"/*.cpp 2>/dev/null || true; done; } | sort -u)
    export ET_CXX=$cxx ET_CXXFLAGS="$rflags $(bash "$tools" --cflags "$dir/tree/src")"
    printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -n 1 sh "$work/cc.sh" "$dir/obj" "$dir/tree/src" ||
      { echo "engine sources of $short do not build" >&2; exit 1; }
    echo "$sha" > "$dir/stamp"
  fi
  [ -f "$tools" ] || tools=$root/tools/engine-sources.sh
  engine_stamp="$sha $(cksum < "$scripts/engine.cpp")"
  if [ "$(cat "$dir/engine.stamp" 2>/dev/null)" != "$engine_stamp" ] || [ ! -x "$dir/engine" ]; then
    echo "== $short: engine driver"
    # shellcheck disable=SC2086
    $cxx $rflags $(bash "$tools" --cflags "$dir/tree/src") -I"$dir/tree/src" -Ibench -o "$dir/engine" "$scripts/engine.cpp" \
      "$dir"/obj/*.o $(bash "$tools" --libs) 2> "$dir/engine-link.log" ||
      { cat "$dir/engine-link.log" >&2; echo "engine driver of $short does not build" >&2; exit 1; }
    echo "$engine_stamp" > "$dir/engine.stamp"
  fi
}
install_revision "$before_sha"
install_revision "$after_sha"
lib_of() { echo "$work/rev-$(git rev-parse --short "$1")/lib"; }
engine_of() { echo "$work/rev-$(git rev-parse --short "$1")/engine"; }
declare -A sha=([before]=$before_sha [after]=$after_sha)
reader_flags="-std=gnu++17 -O2 -DNDEBUG"
g++ $reader_flags -isystem src/vendor/rapidjson -o "$work/reader" "$scripts/reader.cpp"
g++ -std=gnu++11 -O2 -o "$work/generate" bench/generate.cpp
load builds
if [ "${BUILD_ONLY:-0}" = 1 ]; then echo "== BUILD_ONLY=1: the revisions are installed, nothing measured"; exit 0; fi

# --- data --------------------------------------------------------------------

stamp="$(cat bench/generate.cpp "$scripts/generate.py" bench/batch/generate.py | cksum) $big $small $texts $docs"
if [ "$(cat "$data/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "== generating the data into $data"
  rm -rf "$data"; mkdir -p "$data"
  for mb in $big $small; do "$work/generate" records "${mb}000000" "$data/records-$mb.json"; done
  cp bench/schemas/records.schema.json "$data/records.schema.json"
  python3 "$scripts/generate.py" "$data" "$big" "$small" "$texts"
  "$work/generate" props-schema 1000 "$data/props-1000.schema.json"
  python3 bench/batch/generate.py "$data/batch" 1 > /dev/null
  cp "$data/batch/defs200.schema.json" "$data/defs200.schema.json"
  head -n "$docs" "$data/small-a.ndjson" > "$data/small-a-docs.ndjson"
  head -n "$docs" "$data/small-b.ndjson" > "$data/small-b-docs.ndjson"
  echo "[]" > "$data/empty.json"
  echo "$stamp" > "$data/stamp"
fi
for w in records tagged numbers; do
  [ -f "$data/$w-$small.values" ] || "$work/reader" count "$data/$w-$small.json" | sed 's/values=//' > "$data/$w-$small.values"
done
load data

# --- node and ajv (as bench/run.sh installs them) -----------------------------

node_dir=$root/.build/bench-node
ajv_ok() { NODE_PATH=$node_dir/node_modules node -e 'require("ajv"); require("ajv-draft-04")' >/dev/null 2>&1; }
if ! ajv_ok; then
  mkdir -p "$node_dir"
  [ -f "$node_dir/package.json" ] || echo '{"name": "tarnwick-bench", "private": true}' > "$node_dir/package.json"
  (cd "$node_dir" && npm install --no-audit --no-fund --silent ajv ajv-draft-04 > "$work/npm.log" 2>&1) ||
    { cat "$work/npm.log" >&2; echo "ajv could not be installed" >&2; exit 1; }
fi
ajv_version=$(NODE_PATH=$node_dir/node_modules node -p 'require("ajv/package.json").version + ", ajv-draft-04 " + require("ajv-draft-04/package.json").version')

# --- measurements ---------------------------------------------------------------

field() { sed -n "s/.*$1=\([0-9.e+-]*\).*/\1/p"; }
rscript() { Rscript "$scripts/measure.R" "$@"; }
roles=(before after)

# The cores of a virtual machine can run at lasting different speeds (on
# this one the same parse took 0.17 s on one core and 0.31 s on another), so
# within a round the Reader and both revisions run on one core, and the
# rounds take the cores in turn.
cores=$(nproc)
on_core() { if command -v taskset > /dev/null 2>&1; then taskset -c "$1" "${@:2}"; else "${@:2}"; fi; }
echo "== 1. the R file operation against the bare Reader ($reps rounds; ${big} MB files; round r on core (r - 1) mod $cores)"
for round in $(seq "$reps"); do
  core=$(( (round - 1) % cores ))
  for w in records tagged numbers; do
    doc=$data/$w-$big.json
    bytes=$(stat -c %s "$doc")
    s=$(on_core "$core" "$work/reader" read "$doc" | field seconds)
    echo "file,reader,$w,reader,1,$s,$bytes" >> "$raw"
    for role in "${roles[@]}"; do
      on_core "$core" Rscript "$scripts/measure.R" "$(lib_of "${sha[$role]}")" file "$data/$w.schema.json" "$doc" "$data/empty.json" |
        sed "s/^/file,$role,$w,/" >> "$raw"
    done
  done
  echo "   round $round: $(tail -n 9 "$raw" | cut -d, -f2,3,6 | tr '\n' ' ')"
done
load file-operation

echo "== 1b. instructions per value (callgrind, ${small} MB files)"
callgrind() {  # callgrind OUT_FILE PROGRAM ARGS...: instructions of the whole process
  local outfile=$1; shift
  valgrind --tool=callgrind --callgrind-out-file="$outfile.out" "$@" > /dev/null 2> "$outfile.log" &&
    sed -n 's/^summary: *\([0-9]*\).*/\1/p; s/^totals: *\([0-9]*\).*/\1/p' "$outfile.out" | head -n 1 > "$outfile"
  rm -f "$outfile.out"
}
export -f callgrind
cg=$work/callgrind
rm -rf "$cg"; mkdir -p "$cg"
{
  for w in records tagged numbers; do
    for doc in "$w-$small" empty; do
      echo "$cg/reader-$w-$doc $work/reader read $data/$doc.json"
      for role in "${roles[@]}"; do
        echo "$cg/$role-$w-$doc $(engine_of "${sha[$role]}") $data/$w.schema.json $data/$doc.json"
      done
    done
  done
} | xargs -P "$jobs" -L 1 bash -c 'callgrind "$@"' callgrind
for w in records tagged numbers; do
  values=$(cat "$data/$w-$small.values")
  for role in reader "${roles[@]}"; do
    full=$(cat "$cg/$role-$w-$w-$small" 2>/dev/null || echo NA)
    empty=$(cat "$cg/$role-$w-empty" 2>/dev/null || echo NA)
    # seconds column: the instructions beyond those on "[]"; units: values
    if [ "$full" != NA ] && [ "$empty" != NA ] && [ -n "$full" ] && [ -n "$empty" ]; then
      echo "instructions,$role,$w,instructions,1,$((full - empty)),$values" >> "$raw"
    fi
  done
done
load callgrind

echo "== 3. compiling (3 rounds alternating the revisions, each the median of $reps timings)"
schemas=("$data/props-1000.schema.json" "$data/defs200.schema.json" "$data/patterns1000.schema.json")
for round in 1 2 3; do
  for role in "${roles[@]}"; do
    Rscript "$scripts/compile.R" "$(lib_of "${sha[$role]}")" "$reps" "$role" "${schemas[@]}" |
      awk -F, -v OFS=, '{print "compile", $1, $2, "compile", 1, $3 / 1000, 1}' >> "$raw"
  done
done
grep '^compile' "$raw" | cut -d, -f2,3,6 | tr '\n' ' '; echo
load compile

# The batch operations: $reps rounds that alternate the revisions, each
# process timing every operation $inner times (the median over all of them).
inner=${INNER:-3}
small_docs() {  # small_docs THREADS: both sets of small documents
  local threads=$1
  for round in $(seq "$reps"); do
    for w in small-a small-b; do
      for role in "${roles[@]}"; do
        rscript "$(lib_of "${sha[$role]}")" batch "$data/$w.schema.json" "$data/$w-docs.ndjson" "$threads" "$inner" json,ndjson |
          sed "s/^/small,$role,$w,/" >> "$raw"
      done
      if [ "$threads" = 1 ]; then
        NODE_PATH=$node_dir/node_modules node "$scripts/ajv.js" "$data/$w.schema.json" "$data/$w-docs.ndjson" "$inner" |
          sed "s/^/small,ajv,$w,/" >> "$raw"
      fi
    done
  done
}
many_texts() {  # many_texts THREADS: validate_json() on all the texts
  for round in $(seq "$reps"); do
    for role in "${roles[@]}"; do
      rscript "$(lib_of "${sha[$role]}")" batch "$data/small-a.schema.json" "$data/small-a.ndjson" "$1" "$inner" json |
        sed "s/^/texts,$role,small-a,/" >> "$raw"
    done
  done
}
echo "== 2. small documents, one thread ($docs documents a set, $reps rounds of $inner timings)"
small_docs 1
load small-one-thread
echo "== 2. $texts texts, one thread"
many_texts 1
load texts-one-thread
echo "== 2. all cores ($threads_all threads): small documents and $texts texts"
small_docs "$threads_all"
many_texts "$threads_all"
load all-cores

# --- report ---------------------------------------------------------------------

load end
minutes=$(( ($(date -u +%s) - started + 30) / 60 ))
# The report's command is kept in .build/engine-targets/report-full.sh, so that
# the section can be written again from the same raw timings.
report=(python3 "$scripts/report.py"
  --raw "$raw" --load "$load_csv" --csv "$out/engine_targets.csv" \
  --results bench/RESULTS.md --results-out "$out/RESULTS.md" \
  --before "$before_rev" --before-sha "$before_sha" --after "$after_rev" --after-sha "$after_sha" \
  --before-kind "$(cat "$work/rev-$(git rev-parse --short "$before_sha")/kind")" \
  --after-kind "$(cat "$work/rev-$(git rev-parse --short "$after_sha")/kind")" \
  --reps "$reps" --inner "$inner" --big "$big" --small "$small" --texts "$texts" --docs "$docs" --threads-all "$threads_all" \
  --quick "$quick" --minutes "$minutes" --note "${NOTE:-}" --data "$data" \
  --versions "R $(R --version | head -1 | cut -d' ' -f3); Node.js $(node --version); ajv $ajv_version; engine drivers: $cxx $rflags; Reader: g++ $reader_flags ($(g++ -dumpfullversion))" \
  --cpu "$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1), $(nproc) cores"
  --written "$(date -u '+%Y-%m-%d %H:%M UTC')")
{ echo "cd $(printf '%q' "$root")"; printf '%q ' "${report[@]}"; echo; } > "$work/report-$tag.sh"
"${report[@]}"
