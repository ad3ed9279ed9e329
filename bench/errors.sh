#!/usr/bin/env bash
# The cost of json_errors() on valid records against validate_json(): wall
# time on one thread (medians, modes taking turns) and, where perf is
# installed, instructions counted by `perf stat -e instructions:u` for
# passes of each mode, less a process that only builds the records. Writes
# the section "All errors" of bench/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
records=${RECORDS:-50000}
reps=${REPS:-7}
export TARNWICK_LIB=${TARNWICK_LIB:-.lib}
timing=$(Rscript bench/errors.R "$records" "$reps" | tail -1)
echo "$timing"
instructions() {
  perf stat -x, -e instructions:u Rscript bench/errors.R "$records" 5 "$1" 2>&1 >/dev/null | grep instructions | cut -d, -f1
}
rows=""
if command -v perf >/dev/null 2>&1 && [ -n "$(instructions none 2>/dev/null)" ]; then
  none=$(instructions none); validate=$(instructions validate); errors=$(instructions errors)
  per_v=$(( (validate - none) / (5 * records) )); per_e=$(( (errors - none) / (5 * records) ))
  ratio=$(awk -v a="$per_e" -v b="$per_v" 'BEGIN { printf "%.3f", a / b }')
  rows="| instructions per record (perf stat, 5 passes less the set-up) | $per_v | $per_e | $ratio |"
  echo "$rows"
fi
field() { sed -E "s/.*$1=([0-9.]+).*/\1/" <<<"$timing"; }
python3 - "$records" "$(field bytes)" "$(field validate_json)" "$(field json_errors)" "$(field ratio)" "$rows" \
  "$(git rev-parse --short HEAD)" <<'PY'
import re, sys
records, size, v, e, ratio, rows, rev = sys.argv[1:]
section = f"""## All errors

`bash bench/errors.sh` (revision {rev}): {records} valid records of about {size} bytes (the records
schema of `make bench`, its `items`), one thread, `validate_json()` and `json_errors()` taking turns,
median of the passes; instructions counted by `perf stat -e instructions:u` over whole R processes of
five passes each, less a process that only builds the records, divided by the records validated.
Target: `json_errors()` no more than 15% slower than `validate_json()` on valid records.

| measure | validate_json | json_errors | ratio |
|---|---|---|---|
| seconds per pass, median | {float(v):.4f} | {float(e):.4f} | {float(ratio):.3f} |
{rows}
"""
path = "bench/RESULTS.md"
text = open(path).read()
text = re.sub(r"\n## All errors\n.*?(?=\n## |\Z)", "", text, flags=re.S)
open(path, "w").write(text.rstrip("\n") + "\n\n" + section)
PY
