#!/usr/bin/env bash
# The draft-07 workload, and the draft-04 workloads before and after drafts
# 06/07 came into the engine.
#
#   bash bench/drafts.sh [PACKAGE_DIR] [BASE_REVISION]
#
# PACKAGE_DIR (default: this checkout) is the package whose engine is
# measured: its src/ for the C++ driver (bench/driver.cpp, engine-file, the
# file operation without R), the whole tree installed into .build for the R
# file operation; BASE_REVISION (default: main) is the engine before drafts
# 06/07, built the same way from its own src/ and bench/driver.cpp.
#
#   draft-07   bench/schemas/records07.schema.json ("const", "if"/"then"/
#              "else", "$defs" and "#name" references, numeric
#              "exclusiveMinimum"/"exclusiveMaximum", "propertyNames",
#              "contains", a false schema) against 100 MB of matching
#              records (bench/generate.cpp records07): MB/s of the C++ engine
#              and of validate_jsonfile_with_schemafile() in R, the verdict
#              (code 0), and the time to the violation in the first record
#              of a document of the same size whose first "kind" fails
#              "const" (code 200);
#   draft-04   the records workload of make bench (100 MB) and a 1000-property
#              schema compiled and used 2000 times (engine-loop): base and
#              new builds alternating, medians of REPS runs (default 7), and
#              instruction counts (callgrind, on 2 MB) where valgrind is
#              installed.
#
# Raw figures go to bench/drafts.csv; the section between the "drafts
# workload" markers of bench/RESULTS.md is rewritten from them, and nothing
# else in that file.
set -euo pipefail
cd "$(dirname "$0")/.."
pkg=$(cd "${1:-.}" && pwd)
base=${2:-main}
# A fresh clone may know main only as origin/main.
git rev-parse --verify -q "$base^{commit}" >/dev/null || base=origin/$base
reps=${REPS:-7}
load_start=$(cut -d" " -f1-3 /proc/loadavg)
build=$PWD/.build/bench-drafts
mkdir -p "$build"
cxx="$(R CMD config CXX17) $(R CMD config CXX17STD)"
cxxflags="$(R CMD config CXX17FLAGS) -DNDEBUG $(bash tools/engine-sources.sh --cflags)"
libs=$(bash tools/engine-sources.sh --libs)

echo "== building: base $base, new from $pkg"
rm -rf "$build/base" && mkdir -p "$build/base"
git archive "$base" src bench/driver.cpp bench/slurp.h | tar -x -C "$build/base"
# shellcheck disable=SC2046
$cxx $cxxflags -I"$build/base/src" -I"$build/base/bench" -o "$build/driver-base" "$build/base/bench/driver.cpp" \
  $(bash tools/engine-sources.sh "$build/base/src") $libs
# shellcheck disable=SC2046
$cxx $cxxflags -I"$pkg/src" -Ibench -o "$build/driver-new" bench/driver.cpp $(bash tools/engine-sources.sh "$pkg/src") $libs
$cxx $cxxflags -o "$build/generate" bench/generate.cpp
rlib=$build/lib
stamp=$( (cd "$pkg" && cat DESCRIPTION R/*.R src/*.cpp src/*.h src/schema/*.h) | cksum)
if [ "$(cat "$rlib/tarnwick/.drafts-stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$rlib" "$build/pkg" && mkdir -p "$rlib" "$build/pkg"
  (cd "$pkg" && tar -cf - DESCRIPTION NAMESPACE LICENSE configure cleanup R src man inst) | tar -x -C "$build/pkg"
  rm -f "$build"/pkg/src/*.o "$build"/pkg/src/*.so "$build/pkg/src/Makevars"
  R CMD INSTALL --no-multiarch --no-test-load -l "$rlib" "$build/pkg" > "$build/install.log" 2>&1 ||
    { cat "$build/install.log" >&2; exit 1; }
  echo "$stamp" > "$rlib/tarnwick/.drafts-stamp"
fi

data=$build/data
mkdir -p "$data"
gen() {  # gen FILE ARGS...: when missing or made by another generator
  local file=$1; shift
  local want; want="$(cksum < bench/generate.cpp) $*"
  if [ ! -f "$file" ] || [ "$(cat "$file.stamp" 2>/dev/null)" != "$want" ]; then
    "$build/generate" "$@"
    echo "$want" > "$file.stamp"
  fi
}
gen "$data/records07.json" records07 100000000 "$data/records07.json"
gen "$data/records07-early.json" records07 100000000 "$data/records07-early.json" first-invalid
gen "$data/records.json" records 100000000 "$data/records.json"
gen "$data/records-2mb.json" records 2000000 "$data/records-2mb.json"
gen "$data/props.schema.json" props-schema 1000 "$data/props.schema.json"
gen "$data/props.json" props-doc "$data/props.json"
schema07=bench/schemas/records07.schema.json
schema04=bench/schemas/records.schema.json

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
seconds() { sed 's/.*seconds=\([0-9.e-]*\).*/\1/'; }
code() { sed 's/.*code=\([0-9]*\).*/\1/'; }
mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN {print b / 1e6}'; }
rate() { awk -v mb="$1" -v s="$2" 'BEGIN {printf "%.1f", mb / s}'; }

out=bench/drafts.csv
echo "workload,build,measure,value,code" > "$out.tmp"

echo "== draft-07 workload"
size=$(mb "$data/records07.json")
: > "$build/cpp.s"; : > "$build/early.s"
for _ in $(seq "$reps"); do
  line=$("$build/driver-new" engine-file "$schema07" "$data/records07.json")
  echo "$line" | seconds >> "$build/cpp.s"; cpp_code=$(echo "$line" | code)
  line=$("$build/driver-new" engine-file "$schema07" "$data/records07-early.json")
  echo "$line" | seconds >> "$build/early.s"; early_code=$(echo "$line" | code)
done
echo "draft-07 records,new,C++ engine MB/s,$(rate "$size" "$(median < "$build/cpp.s")"),$cpp_code" >> "$out.tmp"
echo "draft-07 first record fails const,new,C++ engine ms,$(awk -v s="$(median < "$build/early.s")" 'BEGIN {printf "%.3f", s * 1000}'),$early_code" >> "$out.tmp"
R_LIBS="$rlib" Rscript - "$schema07" "$data/records07.json" "$data/records07-early.json" "$reps" "$size" >> "$out.tmp" <<'R'
args <- commandArgs(TRUE)
suppressPackageStartupMessages(library(tarnwick))
reps <- as.integer(args[[4]]); size <- as.numeric(args[[5]])
run <- function(doc) {
  times <- numeric(reps)
  for (i in seq_len(reps)) times[[i]] <- system.time(r <- validate_jsonfile_with_schemafile(doc, args[[1]]))[["elapsed"]]
  list(seconds = stats::median(times), code = r$value, message = r$message)
}
valid <- run(args[[2]])
early <- run(args[[3]])
cat(sprintf("draft-07 records,new,R file operation MB/s,%.1f,%d\n", size / valid$seconds, valid$code))
cat(sprintf("draft-07 first record fails const,new,R file operation ms,%.1f,%d\n", early$seconds * 1000, early$code))
message("first record fails const: ", early$message)
R

echo "== draft-04 workloads, base against new"
size=$(mb "$data/records.json")
for b in base new; do : > "$build/$b.records.s"; : > "$build/$b.props.s"; done
for _ in $(seq "$reps"); do
  for b in base new; do
    line=$("$build/driver-$b" engine-file "$schema04" "$data/records.json")
    echo "$line" | seconds >> "$build/$b.records.s"; echo "$line" | code > "$build/$b.records.code"
    line=$("$build/driver-$b" engine-loop "$data/props.schema.json" "$data/props.json" 2000)
    echo "$line" | seconds >> "$build/$b.props.s"; echo "$line" | code > "$build/$b.props.code"
  done
done
for b in base new; do
  echo "draft-04 records,$b,C++ engine MB/s,$(rate "$size" "$(median < "$build/$b.records.s")"),$(cat "$build/$b.records.code")" >> "$out.tmp"
  echo "draft-04 1000-property schema x2000,$b,C++ engine calls/s,$(awk -v s="$(median < "$build/$b.props.s")" 'BEGIN {printf "%.0f", 2000 / s}'),$(cat "$build/$b.props.code")" >> "$out.tmp"
done
if command -v valgrind >/dev/null 2>&1; then
  for b in base new; do
    for w in "records-2mb:$schema04:$data/records-2mb.json:engine-file" "props:$data/props.schema.json:$data/props.json:engine-loop"; do
      IFS=: read -r name schema doc mode <<< "$w"
      rm -f "$build/callgrind.out"
      valgrind --tool=callgrind --callgrind-out-file="$build/callgrind.out" "$build/driver-$b" "$mode" "$schema" "$doc" \
        $([ "$mode" = engine-loop ] && echo 20) > /dev/null 2>&1
      ir=$(awk '/^summary:/ {print $2}' "$build/callgrind.out")
      echo "draft-04 $name (callgrind),$b,instructions,$ir," >> "$out.tmp"
    done
  done
fi
mv "$out.tmp" "$out"
cat "$out"

# The section of bench/RESULTS.md, from the CSV.
/usr/bin/python3 - "$out" "${DRAFTS_NEW:-$(cd "$pkg" && git rev-parse --short HEAD 2>/dev/null || echo "$pkg")}" "$(git rev-parse --short "$base")" \
  "$load_start" "$(cut -d" " -f1-3 /proc/loadavg)" "$(nproc)" <<'PY'
import csv, re, sys
rows = list(csv.DictReader(open(sys.argv[1])))
new, base = sys.argv[2], sys.argv[3]
load = "load average %s at the start, %s at the end, %s cores" % (sys.argv[4], sys.argv[5], sys.argv[6])
def get(workload, build, measure):
    for r in rows:
        if r["workload"] == workload and r["build"] == build and r["measure"] == measure:
            return r
    return None
lines = ["<!-- drafts workload: begin -->", "## Drafts 06/07: a draft-07 workload, and draft 04 before and after", "",
         "`bash bench/drafts.sh` (run by `make bench`; raw figures in bench/drafts.csv), engine at %s, base %s, "
         "medians of the runs, C++ engine built as R builds the package; %s. On a shared machine the wall "
         "figures move by 15%% from run to run: the instruction counts are the comparison to trust." % (new, base, load), "",
         "| draft-07 workload (100 MB, bench/schemas/records07.schema.json) | value | code |", "|---|---:|---:|"]
for r in rows:
    if r["workload"].startswith("draft-07"):
        lines.append("| %s: %s | %s | %s |" % (r["workload"], r["measure"], r["value"], r["code"]))
lines += ["", "| draft-04 workload | measure | base | new | new / base |", "|---|---|---:|---:|---:|"]
seen = []
for r in rows:
    key = (r["workload"], r["measure"])
    if r["workload"].startswith("draft-04") and key not in seen:
        seen.append(key)
        b, n = get(key[0], "base", key[1]), get(key[0], "new", key[1])
        if b and n:
            lines.append("| %s | %s | %s | %s | %.3f |" % (key[0], key[1], b["value"], n["value"],
                                                         float(n["value"]) / float(b["value"])))
lines.append("<!-- drafts workload: end -->")
section = "\n".join(lines) + "\n"
path = "bench/RESULTS.md"
text = open(path).read()
pattern = re.compile(r"<!-- drafts workload: begin -->.*?<!-- drafts workload: end -->\n", re.S)
text = pattern.sub(lambda m: section, text) if pattern.search(text) else text.rstrip("\n") + "\n\n" + section
open(path, "w").write(text)
PY
