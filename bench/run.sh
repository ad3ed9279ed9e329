#!/usr/bin/env bash
# make bench: installs the contenders that are missing, builds the package and
# the C++ drivers from one snapshot of the sources, generates the data and
# runs every workload (bench/bench.R), which writes bench/RESULTS.md and
# bench/throughput.png and prints the tables.
#
# QUICK=1 runs smaller sizes and fewer repetitions and writes its results to
# .build/bench-out/ instead, so a quick run never replaces the full results.
# REPS=N overrides the number of repetitions. PROFILE=1 also runs
# bench/profile.sh (callgrind instruction counts) before the workloads; the
# report then shows the counted comparison of the file op with the engine.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/.build
bin=$build/bench-bin
data=$build/bench-data
mkdir -p "$build" "$bin" "$data"
export BENCH_LOAD_START="$(cut -d" " -f1-3 /proc/loadavg)"
notes=$build/bench-notes.txt   # one line per contender or step that had to be skipped
: > "$notes"
note() { echo "$*" | tee -a "$notes" >&2; }
is_root() { [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; }
apt_updated=0
apt_install() {
  is_root || return 1
  export DEBIAN_FRONTEND=noninteractive
  if [ $apt_updated -eq 0 ]; then apt-get update -qq </dev/null >/dev/null 2>&1; apt_updated=1; fi
  apt-get install -y -qq "$@" </dev/null >>"$build/bench-apt.log" 2>&1
}

echo "== tools"
command -v /usr/bin/time >/dev/null 2>&1 || apt_install time ||
  note "GNU time: not installed (needs: apt-get install time); peak memory is read from /proc only"
command -v g++ >/dev/null 2>&1 || { echo "g++ is missing" >&2; exit 1; }

# --- contenders that are not part of this package --------------------------

echo "== contender: Python jsonschema (/usr/bin/python3)"
py_ok() { /usr/bin/python3 -c 'import jsonschema' >/dev/null 2>&1; }
py_ok || apt_install python3-jsonschema
if py_ok; then echo "BENCH_HAVE_PYTHON=1" > "$build/bench-have-python"
else rm -f "$build/bench-have-python"; note "python-jsonschema: not available (needs: apt-get install python3-jsonschema)"; fi

echo "== contender: ajv on Node.js"
node_dir=$build/bench-node
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then apt_install nodejs npm; fi
ajv_ok() { NODE_PATH=$node_dir/node_modules node -e 'require("ajv-draft-04")' >/dev/null 2>&1; }
if command -v npm >/dev/null 2>&1 && ! ajv_ok; then
  mkdir -p "$node_dir"
  [ -f "$node_dir/package.json" ] || echo '{"name": "tarnwick-bench", "private": true}' > "$node_dir/package.json"
  (cd "$node_dir" && npm install --no-audit --no-fund --silent ajv ajv-draft-04 >>"$build/bench-npm.log" 2>&1)
fi
if command -v node >/dev/null 2>&1 && ajv_ok; then echo 1 > "$build/bench-have-ajv"
else rm -f "$build/bench-have-ajv"; note "ajv: not available (needs node, npm and: npm install ajv ajv-draft-04)"; fi

echo "== contender: jsonvalidate (CRAN, with V8)"
rlib=$build/bench-lib
mkdir -p "$rlib"
jv_ok() { Rscript -e ".libPaths(c('$rlib', .libPaths())); quit(status = !requireNamespace('jsonvalidate', quietly = TRUE) || !isTRUE(jsonvalidate::json_validate('1', '{\"type\":\"integer\"}', engine = 'ajv')))" >/dev/null 2>&1; }
if ! jv_ok; then
  v8_ok() { Rscript -e ".libPaths(c('$rlib', .libPaths())); quit(status = !requireNamespace('V8', quietly = TRUE))" >/dev/null 2>&1; }
  # V8 for R: Debian's r-cran-v8 first. When the installed Node.js is not
  # Debian's, that package cannot be installed (its dependencies want Debian's
  # nodejs); then V8 is built from CRAN against Debian's libnode, unpacked
  # into .build without installing it over the system's Node.js.
  v8_ok || apt_install r-cran-v8 || true
  if ! v8_ok && is_root; then
    v8=$build/bench-v8
    mkdir -p "$v8/debs"
    apt_install libcurl4-openssl-dev libssl-dev libuv1-dev || true
    (cd "$v8/debs" && apt-get download libnode108 libnode-dev >>"$build/bench-apt.log" 2>&1) || true
    for deb in "$v8"/debs/*.deb; do [ -f "$deb" ] && dpkg -x "$deb" "$v8/root"; done
    libdir=$v8/root/usr/lib/x86_64-linux-gnu
    if [ -f "$libdir/libnode.so" ]; then
      printf 'LDFLAGS += -Wl,-rpath,%s\n' "$libdir" > "$v8/Makevars"
      R_MAKEVARS_USER=$v8/Makevars INCLUDE_DIR=$v8/root/usr/include/node LIB_DIR=$libdir \
        Rscript -e "install.packages('V8', lib = '$rlib', repos = 'https://cloud.r-project.org', quiet = TRUE)" \
        >>"$build/bench-cran.log" 2>&1
    fi
  fi
  if v8_ok; then
    Rscript -e ".libPaths(c('$rlib', .libPaths())); install.packages('jsonvalidate', lib = '$rlib', repos = 'https://cloud.r-project.org', quiet = TRUE)" \
      >>"$build/bench-cran.log" 2>&1
  fi
fi
if jv_ok; then echo 1 > "$build/bench-have-jsonvalidate"
else rm -f "$build/bench-have-jsonvalidate"; note "jsonvalidate: could not be installed (V8 needs libnode: apt-get install r-cran-v8 or libnode-dev; see .build/bench-cran.log)"; fi

# --- the package and the C++ drivers, from one snapshot of the sources -----

echo "== building tarnwick and the C++ drivers from one snapshot"
# The snapshot is the last commit (other work in the checkout may be half
# done); BENCH_SOURCE=worktree measures the files as they are instead.
snap=$build/bench-src/tarnwick
rm -rf "$build/bench-src"
mkdir -p "$snap"
package_files="DESCRIPTION NAMESPACE LICENSE configure cleanup R src man inst"
if [ "${BENCH_SOURCE:-head}" != worktree ] && git rev-parse --verify -q HEAD >/dev/null 2>&1; then
  git archive --format=tar HEAD $package_files | tar -x -C "$snap"
  source_desc="commit $(git rev-parse --short HEAD)"
else
  cp -r $package_files "$snap"/ 2>/dev/null
  source_desc="working tree at commit $(git rev-parse --short HEAD 2>/dev/null || echo none)"
  [ -n "$(git status --porcelain -- src R 2>/dev/null)" ] && source_desc="$source_desc, with uncommitted changes in src/ or R/"
fi
rm -f "$snap"/src/*.o "$snap"/src/*.so "$snap"/src/Makevars
pkglib=$build/bench-rlib
stamp_now=$( (cd "$snap" && find . -type f | LC_ALL=C sort | xargs cat) | cksum)
if [ ! -f "$pkglib/tarnwick/.bench-stamp" ] || [ "$(cat "$pkglib/tarnwick/.bench-stamp")" != "$stamp_now" ]; then
  rm -rf "$pkglib"; mkdir -p "$pkglib"
  if ! R CMD INSTALL --no-multiarch --no-test-load -l "$pkglib" "$snap" >"$build/bench-install.log" 2>&1; then
    cat "$build/bench-install.log" >&2; echo "tarnwick does not build" >&2; exit 1
  fi
  echo "$stamp_now" > "$pkglib/tarnwick/.bench-stamp"
fi
# Prototypes of changes to the R boundary, measured beside the package as it is
# (bench/proto/prototype.py); skipped with a note when they no longer apply.
proto=$build/bench-proto
mkdir -p "$proto"
py=/usr/bin/python3; [ -x "$py" ] || py=python3
for variant in echo view; do
  pstamp="$stamp_now $(cksum < bench/proto/prototype.py)"
  if [ -f "$proto/lib-$variant/tarnwick/.bench-stamp" ] && [ "$(cat "$proto/lib-$variant/tarnwick/.bench-stamp")" = "$pstamp" ]; then
    continue
  fi
  rm -rf "$proto/src-$variant" "$proto/lib-$variant"
  cp -r "$snap" "$proto/src-$variant"
  "$py" bench/proto/prototype.py "$variant" "$proto/src-$variant" 2>>"$build/bench-proto.log"
  rc=$?
  if [ $rc -eq 0 ] && mkdir -p "$proto/lib-$variant" &&
     R CMD INSTALL --no-multiarch --no-test-load -l "$proto/lib-$variant" "$proto/src-$variant" >>"$build/bench-proto.log" 2>&1; then
    echo "$pstamp" > "$proto/lib-$variant/tarnwick/.bench-stamp"
  elif [ $rc -eq 4 ]; then
    rm -rf "$proto/lib-$variant"
    echo "prototype '$variant': in the sources already, not measured apart" >&2
  else
    rm -rf "$proto/lib-$variant"
    note "prototype '$variant': does not apply to or build with the current sources (see .build/bench-proto.log)"
  fi
done

echo "$source_desc" > "$build/bench-source.txt"

# The engine is built the way R builds the package: R's compiler and flags,
# -DNDEBUG. Every source of the package except those that need R.
cxx="$(R CMD config CXX17 2>/dev/null) $(R CMD config CXX17STD 2>/dev/null)"; [ -n "${cxx// /}" ] || cxx="g++ -std=gnu++17"
cxxflags="$(R CMD config CXX17FLAGS 2>/dev/null) $(R CMD config CPPFLAGS 2>/dev/null) -DNDEBUG -fpic $(bash tools/engine-sources.sh --cflags)"
engine_src=$(bash tools/engine-sources.sh "$snap/src")
echo "$cxx $cxxflags" > "$build/bench-cxx.txt"
$cxx $cxxflags -I"$snap/src" -o "$bin/driver" bench/driver.cpp $engine_src $(bash tools/engine-sources.sh --libs) || { echo "driver does not build" >&2; exit 1; }
# The C++ engine with the schema-compiler prototype (bench/proto/prototype.py index).
rm -rf "$proto/src-index" "$bin/driver-index"
cp -r "$snap" "$proto/src-index"
"$py" bench/proto/prototype.py index "$proto/src-index" 2>>"$build/bench-proto.log"
case $? in
  0)
    index_src=$(bash tools/engine-sources.sh "$proto/src-index/src")
    $cxx $cxxflags -I"$proto/src-index/src" -o "$bin/driver-index" bench/driver.cpp $index_src $(bash tools/engine-sources.sh --libs) 2>>"$build/bench-proto.log" ||
      note "prototype 'index': does not build with the current sources (see .build/bench-proto.log)" ;;
  4) echo "prototype 'index': in the sources already, not measured apart" >&2 ;;
  *) note "prototype 'index': does not apply to the current sources (see .build/bench-proto.log)" ;;
esac
$cxx $cxxflags -o "$bin/generate" bench/generate.cpp || { echo "generator does not build" >&2; exit 1; }

# --- data ------------------------------------------------------------------

echo "== generating data into $data"
quick=${QUICK:-0}
if [ "$quick" = 1 ]; then sizes="1 10"; big=100; else sizes="1 10 100"; big=1000; fi
gen_stamp=$(cksum < bench/generate.cpp)
gen() {  # gen FILE ARGS...: regenerate when missing or made by another generator
  local file=$1; shift
  if [ ! -f "$file" ] || [ "$(cat "$file.stamp" 2>/dev/null)" != "$gen_stamp $*" ]; then
    "$bin/generate" "$@" || exit 1
    echo "$gen_stamp $*" > "$file.stamp"
  fi
}
for mb in $sizes; do
  gen "$data/valid-${mb}mb.json" records $((mb * 1000000)) "$data/valid-${mb}mb.json"
  gen "$data/early-${mb}mb.json" records $((mb * 1000000)) "$data/early-${mb}mb.json" first-invalid
done
gen "$data/early-tiny.json" records 1 "$data/early-tiny.json" first-invalid
gen "$data/valid-tiny.json" records 1 "$data/valid-tiny.json"
for n in 10 100 1000; do gen "$data/props-$n.schema.json" props-schema $n "$data/props-$n.schema.json"; done
gen "$data/props.json" props-doc "$data/props.json"

big_file=$data/valid-${big}mb.json
rm -f "$build/bench-no-big"
if [ ! -f "$big_file" ] || [ "$(cat "$big_file.stamp" 2>/dev/null)" != "$gen_stamp records $((big * 1000000)) $big_file" ]; then
  need_kb=$((big * 1000 + 512000))
  free_kb=$(df -Pk "$data" | awk 'NR == 2 {print $4}')
  if [ "${free_kb:-0}" -lt "$need_kb" ]; then
    msg="not enough free disk space for the ${big} MB file: ${free_kb} kB free, ${need_kb} kB wanted"
    note "memory workload: $msg"; echo "$msg" > "$build/bench-no-big"
  else
    gen "$big_file" records $((big * 1000000)) "$big_file"
  fi
fi

# --- run -------------------------------------------------------------------

echo "== running the workloads"
export BENCH_ROOT=$root BENCH_BIN=$bin BENCH_DATA=$data BENCH_QUICK=$quick BENCH_SIZES="$sizes" BENCH_BIG=$big
export BENCH_R_LIBS="$pkglib:$rlib" BENCH_PROTO=$proto BENCH_NODE_MODULES=$node_dir/node_modules BENCH_NOTES=$notes
scripts=$build/bench-scripts
rm -rf "$scripts"; cp -r bench "$scripts"
export BENCH_SCRIPTS=$scripts
if [ "${PROFILE:-0}" = 1 ]; then
  echo "== instruction counts (callgrind)"
  bash "$scripts/profile.sh"
fi
Rscript "$scripts/bench.R" || exit 1
echo "== batch workload"
BATCH_CXX="$cxx $cxxflags" BATCH_SRC=$snap/src BATCH_ENGINE_SRC="$engine_src" bash "$scripts/batch/run.sh" || exit 1
# Before and after the exact numbers and the ECMA-262 patterns: the engine of
# the last commit with rapidjson's number reading and regular expressions
# against the working tree. Raw figures in bench/numbers.csv and
# bench/patterns.csv; their sections of RESULTS.md are written from them.
if [ "${QUICK:-0}" != 1 ]; then
  echo "== numbers workload (exact reading against cc3d21b)"
  bash bench/numbers.sh cc3d21b || exit 1
  echo "== pattern-heavy workload (ECMA-262 patterns against cc3d21b)"
  bash bench/patterns.sh cc3d21b || exit 1
  echo "== drafts workload (draft 07; draft 04 against main)"
  bash bench/drafts.sh . main || exit 1
fi
