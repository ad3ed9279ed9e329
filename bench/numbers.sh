#!/usr/bin/env bash
# The cost of reading numbers to their exact values and of the package's file
# stream: the C++ engine (bench/driver.cpp, engine-file) built from a base
# revision, from the working tree, and from the working tree with the
# library's own full-precision flag in place of the package's reading of
# numbers (for scale: it is not exact), alternating, medians of REPS runs, on
#   records   the records workload of make bench (mostly integers and strings)
#   doubles   an array of doubles written with 17 significant digits
#   decimals  prices with two decimals under {"multipleOf": 0.01}
# and the peak memory (GNU time) of inputs whose memory is not flat: one
# string value of 100 MB, and 1,000,000 distinct items under "uniqueItems".
#
#   bash bench/numbers.sh [BASE_REVISION]     (default: cc3d21b)
# Raw figures go to bench/numbers.csv; the section "Numbers and file stream"
# of bench/RESULTS.md is written by hand from them.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-cc3d21b}
reps=${REPS:-5}
build=.build/bench-numbers
mkdir -p "$build"
cxx="$(R CMD config CXX17) $(R CMD config CXX17STD)"
cxxflags="$(R CMD config CXX17FLAGS) -DNDEBUG $(bash tools/engine-sources.sh --cflags)"

rm -rf "$build/base" && mkdir -p "$build/base"
git archive "$base" src bench/driver.cpp | tar -x -C "$build/base"
libs=$(bash tools/engine-sources.sh --libs)
# shellcheck disable=SC2046
$cxx $cxxflags -I"$build/base/src" -o "$build/driver-base" "$build/base/bench/driver.cpp" \
  $(bash tools/engine-sources.sh "$build/base/src") $libs
# shellcheck disable=SC2046
$cxx $cxxflags -Isrc -o "$build/driver-new" bench/driver.cpp $(bash tools/engine-sources.sh src) $libs
rm -rf "$build/fullprec" && mkdir -p "$build/fullprec" && cp -r src "$build/fullprec/"
sed -i 's/kParseFlags = rapidjson::kParseNumbersAsStringsFlag;/kParseFlags = rapidjson::kParseFullPrecisionFlag;/' \
  "$build/fullprec/src/engine.h"
grep -q 'kParseFlags = rapidjson::kParseFullPrecisionFlag;' "$build/fullprec/src/engine.h"
# shellcheck disable=SC2046
$cxx $cxxflags -I"$build/fullprec/src" -o "$build/driver-fullprec" bench/driver.cpp \
  $(bash tools/engine-sources.sh "$build/fullprec/src") $libs
$cxx $cxxflags -o "$build/generate" bench/generate.cpp

data=$build/data
mkdir -p "$data"
[ -f "$data/records.json" ] || "$build/generate" records 100000000 "$data/records.json"
cp bench/schemas/records.schema.json "$data/records.schema.json"
/usr/bin/python3 - "$data" <<'PY'
import os, random, sys
d = sys.argv[1]
r = random.Random(1)
def write(name, items):
    path = os.path.join(d, name)
    if os.path.exists(path):
        return
    with open(path, "w") as f:
        f.write("[")
        f.write(",".join(items))
        f.write("]")
if not os.path.exists(os.path.join(d, "doubles.json")):
    write("doubles.json", ("%.16e" % (r.uniform(1, 10) * 10.0 ** r.randint(-20, 20)) for _ in range(4000000)))
if not os.path.exists(os.path.join(d, "decimals.json")):
    write("decimals.json", ("%d.%02d" % (r.randint(0, 99999), r.randint(0, 99)) for _ in range(10000000)))
with open(os.path.join(d, "doubles.schema.json"), "w") as f:
    f.write('{"items": {"type": "number", "minimum": -1e300, "maximum": 1e300}}')
with open(os.path.join(d, "decimals.schema.json"), "w") as f:
    f.write('{"items": {"type": "number", "minimum": 0, "multipleOf": 0.01}}')
if not os.path.exists(os.path.join(d, "string.json")):
    with open(os.path.join(d, "string.json"), "w") as f:
        f.write('"' + "x" * 100000000 + '"')
if not os.path.exists(os.path.join(d, "unique.json")):
    write("unique.json", ('{"id": %d}' % i for i in range(1000000)))
with open(os.path.join(d, "unique.schema.json"), "w") as f:
    f.write('{"uniqueItems": true}')
with open(os.path.join(d, "any.schema.json"), "w") as f:
    f.write('{}')
PY

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
out=bench/numbers.csv
echo "workload,build,mb_per_s,code,peak_rss_mb" > "$out.tmp"
for w in records doubles decimals; do
  doc=$data/$w.json
  mb=$(awk -v b="$(stat -c %s "$doc")" 'BEGIN {print b / 1e6}')
  : > "$build/base.s"; : > "$build/new.s"; : > "$build/fullprec.s"
  for _ in $(seq "$reps"); do
    for b in base new fullprec; do
      line=$("$build/driver-$b" engine-file "$data/$w.schema.json" "$doc")
      echo "$line" | sed 's/seconds=\([0-9.]*\).*/\1/' >> "$build/$b.s"
      echo "$line" | sed 's/.*code=//' > "$build/$b.code"
    done
  done
  for b in base new fullprec; do
    s=$(median < "$build/$b.s")
    echo "$w,$b,$(awk -v mb="$mb" -v s="$s" 'BEGIN {printf "%.1f", mb / s}'),$(cat "$build/$b.code")," >> "$out.tmp"
  done
done
for w in records:records string:any unique:unique; do
  doc=$data/${w%%:*}.json
  schema=$data/${w##*:}.schema.json
  rss=$( { /usr/bin/time -f "%M" "$build/driver-new" engine-file "$schema" "$doc" >/dev/null; } 2>&1 | tail -1)
  echo "memory-${w%%:*},new,,,$(awk -v k="$rss" 'BEGIN {printf "%.1f", k / 1024}')" >> "$out.tmp"
done
mv "$out.tmp" "$out"
cat "$out"
