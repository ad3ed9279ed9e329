#!/usr/bin/env python3
"""The report of bench/engine_targets.sh: medians of its raw timings, the
targets met or missed, bench/engine_targets.csv and the section "Engine
targets" of bench/RESULTS.md (replaced when there, appended otherwise).
Every option is given by bench/engine_targets.sh."""
import argparse
import csv
import re
import statistics
import time

p = argparse.ArgumentParser()
for name in ["raw", "load", "csv", "results", "results-out", "before", "before-sha", "after", "after-sha",
             "before-kind", "after-kind", "reps", "inner", "big", "small", "texts", "docs", "threads-all", "quick", "minutes",
             "note", "versions", "cpu", "data", "written"]:
    p.add_argument("--" + name, default="")
a = p.parse_args()
short = lambda sha: sha[:7]
before_label, after_label = short(a.before_sha), short(a.after_sha)
threads_all = int(a.threads_all)

samples = {}
for r in csv.DictReader(open(a.raw)):
    key = (r["phase"], r["role"], r["workload"], r["what"], int(r["threads"]))
    samples.setdefault(key, []).append((float(r["seconds"]), float(r["units"])))


def med(phase, role, workload, what, threads=1):
    s = samples.get((phase, role, workload, what, threads))
    return statistics.median(x for x, _ in s) if s else None


def units(phase, role, workload, what, threads=1):
    s = samples.get((phase, role, workload, what, threads))
    return s[0][1] if s else None


def spread(phase, role, workload, what, threads=1):
    s = samples.get((phase, role, workload, what, threads))
    return (min(x for x, _ in s), max(x for x, _ in s)) if s else None


def count(phase, role, workload, what, threads=1):
    return len(samples.get((phase, role, workload, what, threads), []))


def fmt(x, digits=3):
    if x is None:
        return "NA"
    if abs(x) >= 1000:
        return "{:,.0f}".format(x)
    return "{:.{d}g}".format(x, d=digits)


rows = []  # the CSV and the targets table


def target(group, what, unit, before, after, goal_text, ok):
    """ok(value) -> bool, or None where the goal has no verdict for a value."""
    def verdict(v):
        if v is None or ok is None:
            return "-"
        r = ok(v)
        return "-" if r is None else ("met" if r else "missed")
    rows.append({"group": group, "what": what, "unit": unit, "before": before, "after": after, "target": goal_text,
                 "before_verdict": verdict(before), "after_verdict": verdict(after)})


# --- 1. file operation against the Reader ---------------------------------------
names = {"records": "records (bench/run.sh)", "tagged": "order records, patterns and enums", "numbers": "numbers"}
file_goal = {"records": 2.0, "tagged": 2.0, "numbers": 1.4}
file_table = []
for w in ["records", "tagged", "numbers"]:
    reader = med("file", "reader", w, "reader")
    b, f = med("file", "before", w, "file"), med("file", "after", w, "file")
    mb = (units("file", "reader", w, "reader") or 0) / 1e6
    rb = b / reader if b and reader else None
    ra = f / reader if f and reader else None
    goal = file_goal[w]
    target("file operation", "%s, %.0f MB: file operation / bare Reader (wall)" % (names[w], mb), "x Reader", rb, ra,
           "<= %.1fx" % goal, lambda v, g=goal: v <= g)
    paired = []
    for role in ["before", "after"]:
        pairs = zip(samples.get(("file", "reader", w, "reader", 1), []), samples.get(("file", role, w, "file", 1), []))
        ratios = [t / r for (r, _), (t, _) in pairs if r > 0]
        paired.append(statistics.median(ratios) if ratios else None)
    file_table.append((names[w], mb, reader, b, f, rb, ra, goal, paired,
                       [spread("file", role, w, what) for role, what in [("reader", "reader"), ("before", "file"), ("after", "file")]]))

instr_table = []
for w in ["records", "tagged", "numbers"]:
    per = {}
    values = None
    for role in ["reader", "before", "after"]:
        s = samples.get(("instructions", role, w, "instructions", 1))
        if s:
            per[role] = s[0][0] / s[0][1]
            values = s[0][1]
    if "reader" in per:
        for role in ["before", "after"]:
            per[role + "_x"] = per[role] / per["reader"] if role in per else None
        rows.append({"group": "instructions", "what": "%s, %s MB: instructions per value" % (names[w], a.small),
                     "unit": "instructions", "before": per.get("before"), "after": per.get("after"),
                     "target": "- (Reader %.1f)" % per["reader"], "before_verdict": "-", "after_verdict": "-"})
    instr_table.append((names[w], values, per))

# --- 2. small documents ------------------------------------------------------------
sets = {"small-a": "a: about 200 bytes, 10 properties, draft 04, a pattern and an enum",
        "small-b": "b: about 400 bytes, draft 07, $ref, const, if/then/else, six patterns"}
small_table = []
for w in ["small-a", "small-b"]:
    n = units("small", "ajv", w, "ajv") or units("small", "before", w, "json")
    ajv = med("small", "ajv", w, "ajv")
    ajv_us = ajv / n * 1e6 if ajv else None
    entry = {"set": w, "n": n, "ajv": ajv_us}
    for op in ["json", "ndjson"]:
        for role in ["before", "after"]:
            for t in [1, threads_all]:
                x = med("small", role, w, op, t)
                entry[(op, role, t)] = x / n * 1e6 if x else None
    small_table.append(entry)
    fn = {"json": "validate_json()", "ndjson": "validate_ndjson()"}
    for op in ["json", "ndjson"]:
        target("small documents", "%s, %s, one thread: ajv / tarnwick per document" % (w[-1], fn[op]), "x",
               ajv_us / entry[(op, "before", 1)] if ajv_us and entry[(op, "before", 1)] else None,
               ajv_us / entry[(op, "after", 1)] if ajv_us and entry[(op, "after", 1)] else None,
               "> 1x (faster than ajv)", lambda v: v > 1)
    for op in ["json", "ndjson"]:
        target("small documents", "%s, %s, %d threads: ajv (one thread) / tarnwick per document" % (w[-1], fn[op], threads_all),
               "x", ajv_us / entry[(op, "before", threads_all)] if ajv_us and entry[(op, "before", threads_all)] else None,
               ajv_us / entry[(op, "after", threads_all)] if ajv_us and entry[(op, "after", threads_all)] else None,
               ">= 5x", lambda v: v >= 5)

texts_rate = {}
for role in ["before", "after"]:
    one, many = med("texts", role, "small-a", "json", 1), med("texts", role, "small-a", "json", threads_all)
    n = units("texts", role, "small-a", "json", 1)
    texts_rate[role] = (n / one if one else None, n / many if many else None)
target("many texts", "validate_json(), %s texts (set a): rate on %d threads / on one thread" % ("{:,}".format(int(a.texts)), threads_all),
       "x", texts_rate["before"][1] / texts_rate["before"][0] if all(texts_rate["before"]) else None,
       texts_rate["after"][1] / texts_rate["after"][0] if all(texts_rate["after"]) else None, ">= 10x", lambda v: v >= 10)

# --- 3. compiling ------------------------------------------------------------------
compile_names = {"props-1000.schema.json": "1,000 properties (bench/generate.cpp props-schema 1000)",
                 "defs200.schema.json": "200 definitions (bench/batch/generate.py)",
                 "patterns1000.schema.json": "1,000 patterns, one per property (as bench/pattern_speed.sh)"}
compile_table = []
for s in ["props-1000.schema.json", "defs200.schema.json", "patterns1000.schema.json"]:
    b, f = med("compile", "before", s, "compile"), med("compile", "after", s, "compile")
    b, f = (b * 1000 if b is not None else None), (f * 1000 if f is not None else None)
    if s == "patterns1000.schema.json":
        target("compiling", "tarnwick_schema(), %s" % compile_names[s], "ms", b, f, "<= 10 ms", lambda v: v <= 10)
    else:
        rows.append({"group": "compiling", "what": "tarnwick_schema(), %s" % compile_names[s], "unit": "ms",
                     "before": b, "after": f, "target": "no slower than before (<= 1.05x)", "before_verdict": "-",
                     "after_verdict": "-" if b is None or f is None else ("met" if f <= 1.05 * b else "missed")})
    compile_table.append((compile_names[s], b, f))

# --- CSV --------------------------------------------------------------------------
with open(a.csv, "w", newline="") as fh:
    w = csv.writer(fh)
    w.writerow(["group", "what", "unit", "before", "after", "target", "before_verdict", "after_verdict", "before_revision",
                "after_revision"])
    for r in rows:
        w.writerow([r["group"], r["what"], r["unit"], "NA" if r["before"] is None else "%.6g" % r["before"],
                    "NA" if r["after"] is None else "%.6g" % r["after"], r["target"], r["before_verdict"], r["after_verdict"],
                    before_label, after_label])

# --- the section ---------------------------------------------------------------------
loads = list(csv.DictReader(open(a.load)))
load_text = "; ".join("%s %s %s %s (%s UTC)" % (l["when"], l["load1"], l["load5"], l["load15"], l["utc"]) for l in loads)
kind_text = {"old": "engine: rapidjson's schema validator corrected from inside, src/schema/",
             "new": "engine: the compiler and evaluator of src/program/ and src/evaluate/"}
same = a.before_sha == a.after_sha
cmd = "bash bench/engine_targets.sh %s %s" % (a.before, a.after)
if a.quick == "1":
    cmd = "QUICK=1 " + cmd
out = ["<!-- engine targets: begin -->", "## Engine targets: before and after the engine switch", ""]
out.append("`%s` (also run by `make bench`, with its defaults: before bcf4a79, after HEAD), written on %s in %s min. "
           "Before: %s (%s); after: %s (%s)%s. Each revision is exported with `git archive` and installed with "
           "`R CMD INSTALL` into a library of its own under `.build/engine-targets/`; every timing alternates the "
           "revisions round by round, so that a change of the machine's load falls on both, and every figure is the "
           "median of %s rounds (the batch operations and ajv: of %s rounds of %s timings each; compiling: of 3 rounds, "
           "each the median of %s timings of as many calls as take about 100 ms)." % (
               cmd, a.written or time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), a.minutes, before_label,
                          kind_text.get(a.before_kind, a.before_kind), after_label, kind_text.get(a.after_kind, a.after_kind),
               " - the same revision on both sides: this run proves the pipeline, not the switch" if same else "",
               a.reps, a.reps, a.inner, a.reps))
out.append("")
out.append("The machine is shared: other jobs ran during the run%s. Load averages (1, 5, 15 minutes) at each step: %s. "
           "Wall figures on a loaded machine move by tens of percent from run to run; the instruction counts do not. "
           "Machine: %s. Versions: %s." % ((" (" + a.note + ")") if a.note else "", load_text, a.cpu, a.versions))
out += ["", "| target | before (%s) | after (%s) | goal | before | after |" % (before_label, after_label), "|---|---|---|---|---|---|"]
for r in rows:
    unit = "x" if r["unit"].startswith("x") else " " + r["unit"]
    v = lambda x: "NA" if x is None else (("%.2fx" % x) if unit == "x" else fmt(x) + unit)
    out.append("| %s | %s | %s | %s | %s | %s |" % (r["what"], v(r["before"]), v(r["after"]), r["target"], r["before_verdict"],
                                                   r["after_verdict"]))
out += ["", "### 1. The R file operation against the bare Reader", "",
        "`validate_jsonfile_with_schemafile(doc, schema_file)` from R, one call per process after one untimed call on `[]`, "
        "timed in R around the call; the bare Reader is `bench/engine_targets/reader.cpp`: rapidjson's `Reader` with its "
        "default flags and a handler that accepts every event over a `FileReadStream` with a 4096-byte buffer, built on its "
        "own with `-O2 -DNDEBUG` against the vendored rapidjson, timed around the parse. Workloads: the records of "
        "`bench/run.sh` (`bench/generate.cpp records`, schema `bench/schemas/records.schema.json`, draft 04); order "
        "records of 13 properties, 5 of them with a pattern and 4 with an enum, and an array of enum tags "
        "(`bench/engine_targets/generate.py`, draft 07); an array of integers and doubles under "
        "`{\"type\": \"number\", \"minimum\": -1e9, \"maximum\": 1e9}` (as `bench/events.sh` makes it). All valid; "
        "the files are in the page cache. Within a round the Reader and both revisions run on one core (`taskset`), the "
        "rounds on the cores in turn: this machine's cores differ in speed for as long as a run lasts. "
        "Seconds: the median of the rounds, and in brackets the fastest and the slowest "
        "round, which show how much the load of the machine moved them. The ratios are those of the medians (the "
        "verdicts above); in brackets, the median of each round's own ratio (the Reader and both revisions run one "
        "after the other within a round, so a change of the machine's speed between rounds falls on all three).", "",
        "| workload | MB | Reader (s) | before (s) | after (s) | before / Reader | after / Reader | goal |", "|---|---|---|---|---|---|---|---|"]
rng = lambda r: "" if r is None else " (%s-%s)" % (fmt(r[0]), fmt(r[1]))
ratio = lambda x, p: "NA" if x is None else "%.2fx" % x + ("" if p is None else " (%.2fx)" % p)
for name, mb, reader, b, f, rb, ra, goal, paired, spreads in file_table:
    out.append("| %s | %.0f | %s%s | %s%s | %s%s | %s | %s | <= %.1fx |" % (
        name, mb, fmt(reader), rng(spreads[0]), fmt(b), rng(spreads[1]), fmt(f), rng(spreads[2]),
        ratio(rb, paired[0]), ratio(ra, paired[1]), goal))
out += ["", "Instructions per value: callgrind, whole process, on the %s MB file less the same program on `[]` (start-up and "
        "compiling the schema taken off), divided by the values of the file (every scalar, object and array the Reader "
        "reports; member names not counted). The engines are each revision's engine without R "
        "(`bench/engine_targets/engine.cpp` over `tarnwick::FileStream`, 4096 bytes, as the file operation reads), built "
        "from the revision's `src/` with R's flags and `-DNDEBUG`, the sources as its `tools/engine-sources.sh` lists them "
        "and those of src/program/, src/evaluate/, src/verdict/." % a.small, "",
        "| workload | values | Reader | before | after | before / Reader | after / Reader |", "|---|---|---|---|---|---|---|"]
for name, values, per in instr_table:
    g = lambda k: "NA" if per.get(k) is None else "%.1f" % per[k]
    gx = lambda k: "NA" if per.get(k) is None else "%.2fx" % per[k]
    out.append("| %s | %s | %s | %s | %s | %s | %s |" % (name, "NA" if values is None else "{:,.0f}".format(values), g("reader"),
                                                        g("before"), g("after"), gx("before_x"), gx("after_x")))
out += ["", "### 2. Small documents: validate_json() and validate_ndjson() against ajv", "",
        "Per document, in microseconds: %s documents a set, all valid (`bench/engine_targets/generate.py`), the schema "
        "compiled once (`tarnwick_schema()`). `validate_json(texts, schema, threads = T)` on the texts already in R (the "
        "result data frame included); `validate_ndjson(file, schema, threads = T)` on the same documents as a file. ajv: "
        "`bench/engine_targets/ajv.js`, the schema compiled once (ajv-draft-04 for set a, ajv for set b; strict off), then "
        "`JSON.parse` and the compiled validator for every line, one pass untimed, on one thread as Node.js runs it. The "
        "all-core figures (%d threads) ran once, at the end of the run." % ("{:,}".format(int(a.docs)), threads_all), "",
        "| set | ajv | validate_json 1 thread, before | after | validate_ndjson 1 thread, before | after | "
        "validate_json %d threads, before | after | validate_ndjson %d threads, before | after |" % (threads_all, threads_all),
        "|---|---|---|---|---|---|---|---|---|---|"]
for e in small_table:
    c = lambda k: fmt(e.get(k), 3)
    out.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
        sets[e["set"]], fmt(e["ajv"]), c(("json", "before", 1)), c(("json", "after", 1)), c(("ndjson", "before", 1)),
        c(("ndjson", "after", 1)), c(("json", "before", threads_all)), c(("json", "after", threads_all)),
        c(("ndjson", "before", threads_all)), c(("ndjson", "after", threads_all))))
out += ["", "`validate_json()` on %s texts of set a (about %.0f MB in R), documents per second:" % (
    "{:,}".format(int(a.texts)), int(a.texts) * 195 / 1e6), "",
        "| revision | one thread | %d threads | ratio |" % threads_all, "|---|---|---|---|"]
for role, label in [("before", before_label), ("after", after_label)]:
    one, many = texts_rate[role]
    out.append("| %s (%s) | %s | %s | %s |" % (role, label, fmt(one), fmt(many), "NA" if not (one and many) else "%.1fx" % (many / one)))
out += ["", "### 3. Compiling", "",
        "`tarnwick_schema()` (`json_schema()` in revisions before the rename) from R through `bench/pattern_speed/compile.R`, "
        "ms per call:", "", "| schema | before | after | after / before |", "|---|---|---|---|"]
for name, b, f in compile_table:
    out.append("| %s | %s | %s | %s |" % (name, fmt(b), fmt(f), "NA" if not (b and f) else "%.2f" % (f / b)))
out += ["", "Raw figures: `bench/engine_targets.csv` (one row per quantity of the first table: before, after, goal, "
        "verdicts, the two revisions); every timing of the run in `.build/engine-targets/raw-full.csv` (on the machine that ran it, until its next run).",
        "<!-- engine targets: end -->"]
section = "\n".join(out) + "\n"

text = open(a.results).read()
marked = re.compile(r"<!-- engine targets: begin -->.*?<!-- engine targets: end -->\n", re.S)
text = marked.sub(lambda m: section, text) if marked.search(text) else text.rstrip("\n") + "\n\n" + section
open(a.results_out, "w").write(text)

# --- printed ---------------------------------------------------------------------------
print("\n== Engine targets: before %s, after %s" % (before_label, after_label))
width = max(len(r["what"]) for r in rows)
print("%-*s  %12s  %12s  %-32s %s" % (width, "target", "before", "after", "goal", "before / after"))
for r in rows:
    v = lambda x: "NA" if x is None else ("%.2fx" % x if r["unit"].startswith("x") else fmt(x) + " " + r["unit"])
    print("%-*s  %12s  %12s  %-32s %s / %s" % (width, r["what"], v(r["before"]), v(r["after"]), r["target"],
                                              r["before_verdict"], r["after_verdict"]))
print("\nwritten: %s, %s" % (a.csv, a.results_out))
