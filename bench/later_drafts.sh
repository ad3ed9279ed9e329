#!/usr/bin/env bash
# Drafts 2019-09 and 2020-12: what their rules cost, in the C++ engine without
# R (bench/engine_targets/engine.cpp: the schema as text, the document from its
# file through a 4096-byte buffer, as the file operation runs it), against ajv.
#
#   (a) the draft-07 order records of bench/engine_targets.sh (tagged.schema.json
#       and its data) judged by draft-07 rules and, with only "$schema" changed
#       to 2020-12 (the schema has no "definitions"), by 2020-12 rules, also
#       with the text 5 bytes longer (see below);
#   (b) customer records under bench/later_drafts/unevaluated.schema.json:
#       "unevaluatedProperties": false over an allOf of two "$ref"s, an anyOf
#       of two branches (a record may match both), properties and
#       patternProperties (bench/later_drafts/generate.py).
#
#   bash bench/later_drafts.sh
#
# Instructions per value: valgrind --tool=callgrind over the whole driver
# process (the schema's compile included) on the 10 MB files, divided by the
# values of the file. Time: the median of REPS runs (default 5) on the 100 MB
# files, the workloads alternating; ajv (bench/later_drafts/ajv.js: the 2020
# class for 2020-12, its default class for draft 07) reads, parses and
# validates the same file, the median of REPS passes after one untimed pass.
# Environment: DATA=DIR the data of bench/engine_targets.sh (default
# .build/engine-targets/data-full; made with its generate.py when missing),
# REPS=N. Writes bench/later_drafts.csv and the section between the "later
# drafts" markers of bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${REPS:-5}
work=.build/later-drafts
data=${DATA:-.build/engine-targets/data-full}
mkdir -p "$work"
load_start=$(cut -d" " -f1-3 /proc/loadavg)
if [ ! -f "$data/tagged-10.json" ] || [ ! -f "$data/tagged-100.json" ]; then
  data=$work/data
  [ -f "$data/tagged-100.json" ] || python3 bench/engine_targets/generate.py "$data" 100 10 100 > /dev/null
fi
for mb in 10 100; do
  [ -f "$work/unevaluated-$mb.json" ] || python3 bench/later_drafts/generate.py "$work/unevaluated-$mb.json" "$mb"
done
# The 2020-12 schema also with 5 spaces after its "$schema", which moves
# where the compiled schema's strings lie in memory: the comparisons of "enum"
# (memcmp) cost more or less by where their operands lie, by about 0.2% of
# the whole in this workload, whatever the draft.
python3 - "$data/tagged.schema.json" "$work" <<'PY'
import sys
text, work = open(sys.argv[1]).read(), sys.argv[2]
old, new = '"http://json-schema.org/draft-07/schema#"', '"https://json-schema.org/draft/2020-12/schema"'
assert old in text
open(work + "/tagged2020.schema.json", "w").write(text.replace(old, new, 1))
open(work + "/tagged2020-moved.schema.json", "w").write(text.replace(old, new + "     ", 1))
PY
grep -q 2020-12 "$work/tagged2020.schema.json" || { echo "tagged.schema.json does not declare draft 07" >&2; exit 1; }
python3 - "$data/tagged-10.json" > "$work/tagged-10.values" <<'PY'
import json, sys
def values(v):
    if isinstance(v, dict): return 1 + sum(values(x) for x in v.values())
    if isinstance(v, list): return 1 + sum(values(x) for x in v)
    return 1
print(values(json.load(open(sys.argv[1]))))
PY

cxx="$(R CMD config CXX17) $(R CMD config CXX17STD)"
cxxflags="$(R CMD config CXX17FLAGS) -DNDEBUG $(bash tools/engine-sources.sh --cflags)"
# shellcheck disable=SC2046
$cxx $cxxflags -Isrc -Ibench -o "$work/engine" bench/engine_targets/engine.cpp $(bash tools/engine-sources.sh src) \
  $(bash tools/engine-sources.sh --libs)
node_dir=.build/differential/node
if ! NODE_PATH=$node_dir/node_modules node -e 'require("ajv/dist/2020")' >/dev/null 2>&1; then
  mkdir -p "$node_dir"
  [ -f "$node_dir/package.json" ] || echo '{"name": "tarnwick-differential", "private": true}' > "$node_dir/package.json"
  (cd "$node_dir" && npm install --no-audit --no-fund --silent ajv </dev/null)
fi

# name, schema, 10 MB file, its values, 100 MB file
workloads=(
  "draft-07 order records|$data/tagged.schema.json|$data/tagged-10.json|$(cat "$work/tagged-10.values")|$data/tagged-100.json"
  "the same under 2020-12 rules|$work/tagged2020.schema.json|$data/tagged-10.json|$(cat "$work/tagged-10.values")|$data/tagged-100.json"
  "the same under 2020-12 rules with a text 5 bytes longer|$work/tagged2020-moved.schema.json|$data/tagged-10.json|$(cat "$work/tagged-10.values")|$data/tagged-100.json"
  "2020-12 unevaluatedProperties over allOf/anyOf|bench/later_drafts/unevaluated.schema.json|$work/unevaluated-10.json|$(cat "$work/unevaluated-10.json.values")|$work/unevaluated-100.json"
)
csv=bench/later_drafts.csv
rev=$(git rev-parse --short HEAD)
echo "revision,workload,measure,value" > "$csv"
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
for w in "${workloads[@]}"; do
  IFS='|' read -r name schema small values big <<< "$w"
  out=$work/callgrind.out
  run=$(valgrind --tool=callgrind --callgrind-out-file="$out" "$work/engine" "$schema" "$small" 2>/dev/null)
  case "$run" in *code=0*) ;; *) echo "$name: not valid ($run)" >&2; exit 1 ;; esac
  instructions=$(callgrind_annotate "$out" 2>/dev/null | grep "PROGRAM TOTALS" | tr -d , | awk '{print $1}')
  echo "$rev,$name,instructions per value,$(awk -v i="$instructions" -v v="$values" 'BEGIN {printf "%.1f", i / v}')" >> "$csv"
  echo "$rev,$name,values (10 MB),$values" >> "$csv"
done
: > "$work/times"
for ((r = 0; r < reps; r++)); do
  for w in "${workloads[@]}"; do
    IFS='|' read -r name schema small values big <<< "$w"
    s=$("$work/engine" "$schema" "$big" | sed -n 's/^seconds=\([0-9.]*\) code=0$/\1/p')
    [ -n "$s" ] || { echo "$name: not valid" >&2; exit 1; }
    echo "$name|engine|$s" >> "$work/times"
  done
done
for w in "${workloads[@]}"; do
  IFS='|' read -r name schema small values big <<< "$w"
  NODE_PATH=$node_dir/node_modules node --max-old-space-size=8192 bench/later_drafts/ajv.js "$schema" "$big" "$reps" |
    awk -v p="$name|ajv|" '{print p $0}' >> "$work/times"
done
for w in "${workloads[@]}"; do
  IFS='|' read -r name schema small values big <<< "$w"
  mb=$(awk -v b="$(stat -c %s "$big")" 'BEGIN {print b / 1e6}')
  for who in engine ajv; do
    s=$(grep -F "$name|$who|" "$work/times" | cut -d'|' -f3 | median)
    echo "$rev,$name,$who seconds (100 MB),$s" >> "$csv"
    echo "$rev,$name,$who MB/s,$(awk -v m="$mb" -v s="$s" 'BEGIN {printf "%.1f", m / s}')" >> "$csv"
  done
done
load_end=$(cut -d" " -f1-3 /proc/loadavg)

python3 - "$csv" "$rev" "$reps" "$load_start" "$load_end" <<'PY'
import csv, re, sys
path, rev, reps, load_start, load_end = sys.argv[1:]
rows = {}
for r in csv.DictReader(open(path)):
    rows[(r["workload"], r["measure"])] = r["value"]
names = list(dict.fromkeys(w for w, _ in rows))
lines = ["<!-- later drafts: begin -->", "## Drafts 2019-09 and 2020-12: what their rules cost", "",
         "`bash bench/later_drafts.sh` (raw figures in bench/later_drafts.csv), engine at %s: the C++ engine "
         "without R (bench/engine_targets/engine.cpp, built as R builds the package, the document read from its "
         "file); instructions per value by callgrind over the whole process on the 10 MB file (the compile "
         "included), time the median of %s runs on the 100 MB file; ajv 8 (bench/later_drafts/ajv.js: its 2020 "
         "class for 2020-12, its default class for draft 07) reads, parses and validates the same file, the median "
         "of %s passes after one untimed. Load average %s at the start, %s at the end (a shared machine: the "
         "instruction counts are the figures to compare)." % (rev, reps, reps, load_start, load_end), "",
         "| workload | values (10 MB) | instructions per value | engine s (100 MB) | engine MB/s | ajv s (100 MB) | ajv MB/s |",
         "|---|---|---|---|---|---|---|"]
for n in names:
    g = lambda m: rows.get((n, m), "")
    lines.append("| %s | %s | %s | %s | %s | %s | %s |" % (n, g("values (10 MB)"), g("instructions per value"),
                 g("engine seconds (100 MB)"), g("engine MB/s"), g("ajv seconds (100 MB)"), g("ajv MB/s")))
lines += ["", "The rows of the order records differ by where the compiled schema's strings lie in memory, not by "
          "the rules: every difference between them is in the memcmp of the \"enum\" comparisons, and the 2020-12 "
          "schema with 5 more bytes of text costs what the draft-07 one costs. The unevaluatedProperties workload "
          "runs four in-place evaluations beside every record (two \"$ref\"s of allOf, both anyOf branches, which "
          "see every event of the record) and keeps the record's names that the record's own schema leaves to "
          "them (id, created, name, email or phone) until the record ends, where each branch that held says "
          "which of those it evaluated."]
lines.append("<!-- later drafts: end -->")
section = "\n".join(lines)
text = open("bench/RESULTS.md").read()
if "<!-- later drafts: begin -->" in text:
    text = re.sub(r"<!-- later drafts: begin -->.*<!-- later drafts: end -->", lambda m: section, text, flags=re.S)
else:
    text = text.rstrip("\n") + "\n\n" + section + "\n"
open("bench/RESULTS.md", "w").write(text)
print(section)
PY
