#!/usr/bin/env bash
# The cost of json_errors() on valid records against validate_json(): wall
# time from R on one thread (medians, the two taking turns), and the
# engine's instructions per value counted by callgrind
# (tests/engine/values_bench.sh) in the first-violation mode and in the
# all-errors mode on the same records. Writes the section "All errors" of
# bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
records=${RECORDS:-50000}
reps=${REPS:-7}
export TARNWICK_LIB=${TARNWICK_LIB:-.lib}
work=.build/errors-bench
mkdir -p "$work"

timing=$(Rscript bench/errors.R "$records" "$reps" | tail -1)
echo "$timing"

# The engine alone: the records schema's "items" and 5,000 of the records.
Rscript -e '
  args <- commandArgs(TRUE)
  s <- jsonlite::fromJSON("bench/schemas/records.schema.json", simplifyVector = FALSE)
  writeLines(jsonlite::toJSON(s$items, auto_unbox = TRUE), file.path(args[1], "record.schema.json"))
  n <- 5000L
  lines <- readLines("bench/errors.R")
  eval(parse(text = lines[grep("^set.seed", lines):grep("^docs <-", lines)]))
  writeLines(docs, file.path(args[1], "records.ndjson"))' "$work"
first=$(bash tests/engine/values_bench.sh "$work/record.schema.json" "$work/records.ndjson" | tail -1)
all=$(bash tests/engine/values_bench.sh "$work/record.schema.json" "$work/records.ndjson" 100 | tail -1)
echo "first violation: $first"
echo "all errors:      $all"

field() { sed -E "s/.*$1=([0-9.]+).*/\1/" <<<"$timing"; }
per_value() { sed -E 's/.*, ([0-9.]+) per value.*/\1/' <<<"$1"; }
python3 - "$records" "$(field bytes)" "$(field validate_json)" "$(field json_errors)" "$(field ratio)" \
  "$(per_value "$first")" "$(per_value "$all")" "$(git rev-parse --short HEAD)" <<'PY'
import re, sys
records, size, v, e, ratio, first, every, rev = sys.argv[1:]
section = f"""## All errors

`bash bench/errors.sh` (revision {rev}): {records} valid records of about {size} bytes (the `items`
of the records schema of `make bench`). Wall time: `validate_json()` and `json_errors()` from R on one
thread, taking turns, median of the passes (a shared machine: wall ratios move by several percent).
Instructions: the engine alone (`tests/engine/values_bench.sh`, callgrind, the parse included) on 5,000
of the records, in the first-violation mode and in the all-errors mode (`MAX_ERRORS` 100).
Target: `json_errors()` no more than 15% slower than `validate_json()` on valid records.

| measure | validate_json (first violation) | json_errors (all errors) | ratio |
|---|---|---|---|
| seconds per pass, R, one thread, median | {float(v):.4f} | {float(e):.4f} | {float(ratio):.3f} |
| engine instructions per value | {first} | {every} | {float(every) / float(first):.3f} |

The first-violation mode before the all-errors mode was added (1596da6) and after (b8c767c), the same
engine benchmark, measured once by hand: these records 998.9 and 1003.8 instructions per value (+0.5%);
arrays of a four-branch `oneOf` (three object branches fixing `kind` by `const`, one `anyOf`), all
valid, 2855.4 and 2883.5 (+1.0%: a failed branch now tests whether its frame is the top evaluation's).
"""
path = "bench/RESULTS.md"
text = open(path).read()
text = re.sub(r"\n## All errors\n.*?(?=\n## |\Z)", "", text, flags=re.S)
open(path, "w").write(text.rstrip("\n") + "\n\n" + section)
PY
