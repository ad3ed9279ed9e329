#!/usr/bin/env bash
# Instruction counts (valgrind's callgrind) behind the analysis in
# bench/analysis.md: repeatable where timings on a shared machine are not.
# Run after bench/run.sh (it uses the drivers, the package and the data that
# run.sh built); PROFILE=1 bash bench/run.sh runs it at the end. Writes
# .build/bench-profile/summary.txt and one callgrind file per case.
set -uo pipefail
root=${BENCH_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
bin=$root/.build/bench-bin
data=$root/.build/bench-data
out=$root/.build/bench-profile
mkdir -p "$out"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
export BENCH_R_LIBS=$root/.build/bench-rlib
summary=$out/summary.txt
: > "$summary"

total() { callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1; exit}'; }
# Inclusive count of the first function whose name matches $2.
inclusive() { callgrind_annotate --inclusive=yes "$1" 2>/dev/null | grep -m1 -F "$2" | awk '{gsub(",", "", $1); print $1}'; }
cg() { local name=$1; shift; valgrind --tool=callgrind --callgrind-out-file="$out/$name.cg" "$@" >/dev/null 2>&1; }
cg_r() {  # cg_r NAME FUNCTION SCRIPT ARGS...: R under callgrind, counting inside FUNCTION only
  local name=$1 fn=$2 script=$3; shift 3
  R -d "valgrind --tool=callgrind --toggle-collect=$fn --callgrind-out-file=$out/$name.cg" --vanilla --slave -f "$script" --args "$@" >/dev/null 2>&1
}
line() { printf '%s\n' "$*" | tee -a "$summary"; }

schema=bench/schemas/records.schema.json

# 1. Large valid document: the engine against the bare reader, per MB.
cg engine-1mb "$bin/driver" engine-text "$schema" "$data/valid-1mb.json"
cg floor-1mb "$bin/driver" floor-text "$schema" "$data/valid-1mb.json"
e=$(total "$out/engine-1mb.cg"); f=$(total "$out/floor-1mb.cg")
r=$(inclusive "$out/engine-1mb.cg" "tarnwick::Pattern::search")
line "valid 1 MB: engine $e instructions, floor $f; regular-expression search (inclusive) $r"

# 1b. The same engine from R: the file operation on 10 MB, counted inside the
# entry point, against the C++ engine's whole process over the same file.
cat > "$out/file.R" <<'EOF'
.libPaths(c(strsplit(Sys.getenv("BENCH_R_LIBS"), ":")[[1]], .libPaths()))
library(tarnwick)
a <- commandArgs(TRUE)
s <- readChar(a[1], file.size(a[1]), useBytes = TRUE)
invisible(validate_json_with_schema("{}", "{}"))
r <- validate_jsonfile_with_schema(a[2], s)
EOF
cg_r file-10mb tarnwick_validate_jsonfile_with_schema "$out/file.R" "$schema" "$data/valid-10mb.json"
cg engine-file-10mb "$bin/driver" engine-file "$schema" "$data/valid-10mb.json"
line "valid 10 MB, file op: $(total "$out/file-10mb.cg") instructions in the R entry point; C++ engine-file process: $(total "$out/engine-file-10mb.cg")"

# 2. Schema size: 1,000 properties, three calls, with and without the compiler prototype.
cg props-1000 "$bin/driver" engine-loop "$data/props-1000.schema.json" "$data/props.json" 3
p=$(total "$out/props-1000.cg")
line "1000 properties, 3 calls: engine $p instructions"
for fn in AddUniqueElement FindPropertyIndex GetSchema FindMember; do
  line "  inclusive in $fn: $(inclusive "$out/props-1000.cg" "::$fn")"
done
if [ -x "$bin/driver-index" ]; then
  cg props-1000-index "$bin/driver-index" engine-loop "$data/props-1000.schema.json" "$data/props.json" 3
  line "1000 properties, 3 calls, prototype index: $(total "$out/props-1000-index.cg") instructions"
fi

# 3. The text operation from R on an early violation: everything inside the entry point.
cat > "$out/text.R" <<'EOF'
.libPaths(c(strsplit(Sys.getenv("BENCH_R_LIBS"), ":")[[1]], .libPaths()))
library(tarnwick)
a <- commandArgs(TRUE)
s <- readChar(a[1], file.size(a[1]), useBytes = TRUE)
d <- readChar(a[2], file.size(a[2]), useBytes = TRUE)
n <- as.integer(a[3])
invisible(validate_json_with_schema("{}", "{}"))
for (i in seq_len(n)) r <- validate_json_with_schema(d, s)
EOF
cg_r text-early-10mb tarnwick_validate_json_with_schema "$out/text.R" "$schema" "$data/early-10mb.json" 1
t=$(total "$out/text-early-10mb.cg")
line "text op, early violation, 10 MB text: $t instructions in the entry point"
line "  inclusive in Rf_mkCharLenCE: $(inclusive "$out/text-early-10mb.cg" "Rf_mkCharLenCE")"
line "  inclusive in build_return: $(inclusive "$out/text-early-10mb.cg" "build_return(")"

# 4. Small calls: 1,000 from R against 1,000 in C++.
cg_r small-r tarnwick_validate_json_with_schema "$out/text.R" bench/schemas/small.schema.json bench/schemas/small.json 1000
cg small-c "$bin/driver" engine-loop bench/schemas/small.schema.json bench/schemas/small.json 1000
line "1000 small calls: from R $(total "$out/small-r.cg") instructions in the entry points, C++ loop $(total "$out/small-c.cg") (whole process)"
line "  inclusive in build_return: $(inclusive "$out/small-r.cg" "build_return(")"
line "  inclusive in PutRNGstate: $(inclusive "$out/small-r.cg" "PutRNGstate")"
line "  inclusive in GetRNGstate: $(inclusive "$out/small-r.cg" "GetRNGstate")"
echo "callgrind files and summary in $out"
