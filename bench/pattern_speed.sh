#!/usr/bin/env bash
# Patterns, speed per string: the pattern matcher of one git revision and of
# the working tree against V8 (Node.js, as ajv searches: new RegExp(p,
# "u").test(s)) on 50 real-world patterns over 500,000 strings
# (bench/pattern_speed/workload.js), and the cost of compiling.
#
#   bash bench/pattern_speed.sh [BASE_REV] [REPS]
#
# BASE_REV defaults to d882936 (before the byte automaton and the lazy
# engines). Per pattern: the median of REPS passes over its 10,000 strings,
# in ns per string (bench/pattern_speed/driver.cpp over tarnwick::Pattern,
# built as R builds the package, -O2 -DNDEBUG). Compiling: 1,000 distinct
# patterns (the corpus and variants of it) through Pattern::compile, and
# json_schema() from R on that schema, on the 1,000-property schema of
# bench/run.sh and on the 200-definition schema of bench/batch, with each
# revision installed into a library of its own under .build.
#
# Writes bench/pattern_speed.csv (per pattern) and
# bench/pattern_speed-summary.csv (per class and compile times), prints the
# summary, and rewrites the section "Patterns: speed per string" of
# bench/RESULTS.md from them (its prose: bench/pattern_speed/analysis.md). PIN="taskset -c N" runs every timed program on one core (the
# builds stay parallel).
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-d882936}
reps=${2:-15}
PIN=${PIN:-}
work=.build/pattern-speed
mkdir -p "$work/node"

if [ ! -d "$work/node/node_modules/randexp" ]; then
  [ -f "$work/node/package.json" ] || echo '{"name": "tarnwick-pattern-speed", "private": true}' > "$work/node/package.json"
  (cd "$work/node" && npm install --no-audit --no-fund --silent randexp@0.7.0 >/dev/null)
fi
[ -f "$work/workload.json" ] ||
  NODE_PATH=$work/node/node_modules node bench/pattern_speed/workload.js make differential/patterns/corpus.json "$work/workload.json"

# The schemas whose compiling is timed.
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
corpus = json.load(open("differential/patterns/corpus.json"))
# All 541 of the corpus, then 459 of them again with an alternative added, so
# that no two are alike.
patterns = [c["pattern"] for c in corpus] + ["%s|x%d" % (corpus[i]["pattern"], i) for i in range(1000 - len(corpus))]
assert len(set(patterns)) == 1000
json.dump(patterns, open(work + "/patterns1000.json", "w"))
schema = {"type": "object", "properties": {"p%d" % i: {"type": "string", "pattern": p} for i, p in enumerate(patterns)}}
json.dump(schema, open(work + "/patterns1000.schema.json", "w"))
PY
g++ -std=gnu++11 -O2 -o "$work/generate" bench/generate.cpp
[ -f "$work/props-1000.schema.json" ] || "$work/generate" props-schema 1000 "$work/props-1000.schema.json"
[ -f "$work/batch/defs200.schema.json" ] || python3 bench/batch/generate.py "$work/batch" 1 >/dev/null

# shellcheck disable=SC2046
build_driver() {  # build_driver SRC_DIR OUT: the driver over that tree's pattern sources
  g++ -std=gnu++17 -O2 -DNDEBUG -I"$1/src" $(bash tools/engine-sources.sh --cflags) -o "$2" \
    bench/pattern_speed/driver.cpp $(ls "$1"/src/pattern*.cpp "$1"/src/ecma_translate.cpp "$1"/src/patterns/*.cpp 2>/dev/null) \
    $(bash tools/engine-sources.sh --libs)
}
install_package() {  # install_package SRC_DIR LIB
  rm -rf "$2"; mkdir -p "$2"
  MAKEFLAGS=-j8 R CMD INSTALL --no-test-load -l "$2" "$1" > "$2.log" 2>&1 || { cat "$2.log" >&2; exit 1; }
}

schemas=("$work/patterns1000.schema.json" "$work/props-1000.schema.json" "$work/batch/defs200.schema.json")
: > "$work/compile.csv"
labels=()
for rev in "$base" worktree; do
  dir=$work/src-$rev
  rm -rf "$dir"; mkdir -p "$dir"
  if [ "$rev" = worktree ]; then
    git ls-files -z | xargs -0 tar -c | tar -x -C "$dir"
    label="worktree ($(git rev-parse --short HEAD))"
  else
    git archive "$rev" | tar -x -C "$dir"; label=$(git rev-parse --short "$rev")
  fi
  build_driver "$dir" "$work/driver-$rev"
  $PIN "$work/driver-$rev" search "$work/workload.json" "$reps" > "$work/search-$rev.csv"
  $PIN "$work/driver-$rev" compile "$work/patterns1000.json" "$reps" | sed "s/^/$label: /" >> "$work/compile.csv"
  install_package "$dir" "$work/lib-$rev"
  labels+=("$label")
done
# json_schema() in rounds that alternate the revisions, so that a change of
# the machine's load during the run falls on both; the median of the rounds.
: > "$work/compile-rounds.csv"
for round in 1 2 3; do
  for i in 0 1; do
    rev=$base; [ $i = 1 ] && rev=worktree
    $PIN Rscript bench/pattern_speed/compile.R "$work/lib-$rev" "$reps" "${labels[$i]}" "${schemas[@]}" >> "$work/compile-rounds.csv"
  done
done
python3 - "$work" >> "$work/compile.csv" <<'PY'
import sys
times = {}
for line in open(sys.argv[1] + "/compile-rounds.csv"):
    label, schema, ms = line.strip().rsplit(",", 2)
    times.setdefault((label, schema), []).append(float(ms))
for (label, schema), t in times.items():
    print("%s,%s,%.3f" % (label, schema, sorted(t)[len(t) // 2]))
PY
NODE_PATH=$work/node/node_modules $PIN node bench/pattern_speed/workload.js time "$work/workload.json" "$reps" > "$work/search-v8.csv"

python3 - "$work" "$base" <<'PY'
import csv, json, sys
work, base = sys.argv[1], sys.argv[2]
def load(name):  # lines of a JSON-quoted pattern, then class,matches,ns_per_string
    rows = []
    for line in open("%s/search-%s.csv" % (work, name)).read().splitlines()[1:]:
        pattern, end = json.JSONDecoder().raw_decode(line)
        cls, matches, ns = line[end + 1:].split(",")
        rows.append({"pattern": pattern, "class": cls, "matches": matches, "ns_per_string": ns})
    return rows
v8, before, after = load("v8"), load(base), load("worktree")
with open("bench/pattern_speed.csv", "w", newline="") as f:
    w = csv.writer(f)
    w.writerow(["pattern", "class", "v8_ns", "before_ns", "after_ns", "before_x_v8", "after_x_v8"])
    for a, b, c in zip(v8, before, after):
        if not (a["matches"] == b["matches"] == c["matches"]):
            sys.exit("verdicts differ on %s" % a["pattern"])
        v, x, y = float(a["ns_per_string"]), float(b["ns_per_string"]), float(c["ns_per_string"])
        w.writerow([a["pattern"], a["class"], v, x, y, round(x / v, 2), round(y / v, 2)])
rows = list(csv.DictReader(open("bench/pattern_speed.csv")))
with open("bench/pattern_speed-summary.csv", "w", newline="") as f:
    w = csv.writer(f)
    w.writerow(["what", "v8", "before", "after", "before_x_v8", "after_x_v8", "median_pattern_after_x_v8",
                "worst_pattern_after_x_v8"])
    for cls in ["simple", "general", "backtracking"]:
        r = [x for x in rows if x["class"] == cls]
        # µs per string over all the class's strings (each pattern has as many)
        v, b, a = (sum(float(x[k]) for x in r) / len(r) / 1000 for k in ("v8_ns", "before_ns", "after_ns"))
        ratios = sorted(float(x["after_x_v8"]) for x in r)
        w.writerow(["%s (%d patterns), us per string" % (cls, len(r)), round(v, 4), round(b, 4), round(a, 4),
                    round(b / v, 2), round(a / v, 2), ratios[len(ratios) // 2], ratios[-1]])
    for line in open(work + "/compile.csv"):
        w.writerow(["compile: " + line.strip()])
print(open("bench/pattern_speed-summary.csv").read(), end="")
PY

# The section "Patterns: speed per string" of bench/RESULTS.md, rewritten
# from the two CSV files (appended when missing).
python3 - "$work" "$base" "$reps" "$(git rev-parse --short HEAD)" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(node --version)" <<'PY'
import csv, re, sys
work, base, reps, head, load, node = sys.argv[1:7]
rows = list(csv.DictReader(open("bench/pattern_speed.csv")))
summary = list(csv.reader(open("bench/pattern_speed-summary.csv")))[1:]
compile_ms = {}
for line in open(work + "/compile.csv"):
    line = line.strip()
    m = re.match(r"(.*): (\d+) patterns compiled in ([0-9.]+) ms", line)
    if m:
        compile_ms[(m.group(1), "Pattern::compile, 1,000 distinct patterns")] = float(m.group(3))
    else:
        label, schema, ms = line.rsplit(",", 2)
        compile_ms[(label, "json_schema(), " + schema)] = float(ms)
labels = []
for label, _ in compile_ms:
    if label not in labels: labels.append(label)
before, after = labels[0], labels[-1]
targets = {"simple": 2.0, "general": None, "backtracking": 3.0}
out = ["<!-- pattern speed: begin -->", "## Patterns: speed per string", "",
       "`bash bench/pattern_speed.sh %s %s` (also run by `make bench`), the working tree at %s against %s (before the byte automaton, the engines made at first search, PCRE2's JIT and per-thread match data). Load average at the end: %s (the machine is shared). Workload (`bench/pattern_speed/workload.js`): 50 patterns, 40 of them from the corpus of real schema patterns (`differential/patterns/corpus.json`), 8 look-around patterns of it and 2 back-reference patterns, each searched in 10,000 strings (matches drawn by randexp, near-misses of them, random strings; about one string in thirteen holds a character beyond ASCII, 17 bytes long on average): 500,000 strings. Every figure is the median of %s passes over a pattern's strings, in the same process after one untimed pass; V8 is Node.js %s running `new RegExp(p, \"u\").test(s)` as ajv does, tarnwick is `tarnwick::Pattern::search` (`bench/pattern_speed/driver.cpp`, -O2 -DNDEBUG). The three agree on every verdict (the script stops otherwise). A class's cost is the mean over all its strings." % (base, reps, head, base, load, reps, node),
       "",
       "| class | V8 (us per string) | before (%s) | after | before / V8 | after / V8 | median pattern, after / V8 | worst pattern, after / V8 | target |" % base,
       "|---|---|---|---|---|---|---|---|---|"]
for r in summary:
    if r[0].startswith("compile"): continue
    cls = r[0].split(" ")[0]
    t = targets[cls]
    out.append("| %s | %s | %s | %s | %.2fx | %.2fx | %.2fx | %.2fx | %s |" % (r[0].replace(", us per string", ""), r[1], r[2], r[3], float(r[4]), float(r[5]), float(r[6]), float(r[7]),
               ("<= %.0fx: %s" % (t, "met" if float(r[5]) <= t else "MISSED")) if t else "-"))
out += ["", "Compiling (ms; the R calls: in three rounds that alternate the revisions, each the median of %s timings of as many calls as take about 100 ms; the median round; each revision installed into a library of its own):" % reps, "",
        "| what | before (%s) | after | after / before | target |" % base, "|---|---|---|---|---|"]
whats = []
for _, what in compile_ms:
    if what not in whats: whats.append(what)
for what in whats:
    b, a = compile_ms.get((before, what)), compile_ms.get((after, what))
    target = "<= 10 ms: %s" % ("met" if a <= 10 else "MISSED") if "patterns1000" in what else ("no slower: %s" % ("met" if a <= b * 1.05 else "MISSED") if "json_schema" in what else "-")
    out.append("| %s | %.2f | %.2f | %.2f | %s |" % (what.replace("patterns1000.schema.json", "1,000 patterns (one per property)").replace("props-1000.schema.json", "1,000-property schema of bench/run.sh").replace("defs200.schema.json", "200-definition schema of bench/batch"), b, a, a / b, target))
out += ["", "Per pattern (ns per string):", "", "| pattern | class | V8 | before | after | after / V8 |", "|---|---|---|---|---|---|"]
for r in rows:
    p = r["pattern"].replace("|", "\\|").replace("`", "\\`")
    out.append("| `%s` | %s | %s | %s | %s | %.2fx |" % (p, r["class"], r["v8_ns"], r["before_ns"], r["after_ns"], float(r["after_x_v8"])))
out += ["", open("bench/pattern_speed/analysis.md").read().rstrip("\n"), "<!-- pattern speed: end -->"]
section = "\n".join(out) + "\n"
path = "bench/RESULTS.md"
text = open(path).read()
marked = re.compile(r"<!-- pattern speed: begin -->.*?<!-- pattern speed: end -->\n", re.S)
text = marked.sub(lambda m: section, text) if marked.search(text) else text.rstrip("\n") + "\n\n" + section
open(path, "w").write(text)
PY
