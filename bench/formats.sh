#!/usr/bin/env bash
# The cost of asserting "format": the records workload with a date-time and
# an e-mail column (bench/formats/), validated by the engine without R with
# formats asserted and not, counted in instructions (perf stat, else
# callgrind), so the shared machine's load does not move the figures. The
# start-up (reading and compiling) is measured by a run of 0 rounds and
# taken off. Writes bench/formats.csv and the section "Formats" of
# bench/RESULTS.md.
#
#   bash bench/formats.sh [RECORDS [ROUNDS]]
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-20000}
rounds=${2:-2}
build=.build/bench-formats
mkdir -p "$build"
CXX=${CXX:-g++}
mapfile -t engine < <(bash tools/engine-sources.sh)
$CXX -std=c++17 -O2 -DNDEBUG -Isrc $(bash tools/engine-sources.sh --cflags) bench/formats/driver.cpp "${engine[@]}" \
  -o "$build/driver" $(bash tools/engine-sources.sh --libs)
read -r values formatted < <(python3 bench/formats/generate.py "$records" "$build/records.json")
schema=bench/formats/records.schema.json

# Instructions counted by perf where the machine's counters are there,
# else by callgrind.
counter=callgrind
if [ "$(perf stat -x, -e instructions:u true 2>&1 >/dev/null | awk -F, '/instructions/ {print $1}')" -gt 0 ] 2>/dev/null; then
  counter=perf
fi
instructions() {  # mode rounds
  if [ "$counter" = perf ]; then
    perf stat -x, -e instructions:u "$build/driver" "$schema" "$build/records.json" "$1" "$2" 2>&1 >/dev/null |
      awk -F, '/instructions/ {print $1}'
  else
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/driver" "$schema" "$build/records.json" "$1" "$2" 2>&1 |
      awk '/Collected/ {print $4}'
  fi
}

base_off=$(instructions off 0); run_off=$(instructions off "$rounds")
base_on=$(instructions on 0); run_on=$(instructions on "$rounds")
bytes=$(wc -c < "$build/records.json")
python3 - "$values" "$formatted" "$rounds" "$base_off" "$run_off" "$base_on" "$run_on" "$bytes" "$records" "$counter" <<'PY'
import sys, subprocess
counter = sys.argv.pop()
values, formatted, rounds, base_off, run_off, base_on, run_on, size, records = map(int, sys.argv[1:])
off = (run_off - base_off) / rounds
on = (run_on - base_on) / rounds
rev = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
with open("bench/formats.csv", "w") as f:
    f.write("revision,counter,records,bytes,values,formatted_strings,instructions_off,instructions_on\n")
    f.write("%s,%s,%d,%d,%d,%d,%.0f,%.0f\n" % (rev, counter, records, size, values, formatted, off, on))
section = """## Formats

`bash bench/formats.sh` (revision %s): %d records (%.1f MB) of the records
workload with a date-time and an e-mail column
(`bench/formats/records.schema.json`, draft 07), validated by the engine
without R, the schema compiled with formats not asserted and asserted;
instructions counted by %s, start-up (reading, compiling) taken off, %d
rounds.

| measure | formats off | formats on |
|---|---|---|
| instructions per document value (%d values) | %.0f | %.0f |
| instructions per record | %.0f | %.0f |
| instructions added per date-time or e-mail string checked | - | %.0f |
| cost of formats on the whole workload | - | +%.1f%% |
""" % (rev, records, size / 1e6, counter, rounds, values, off / values, on / values, off / records, on / records,
       (on - off) / formatted, 100.0 * (on - off) / off)
path = "bench/RESULTS.md"
text = open(path).read()
start = text.find("## Formats\n")
if start >= 0:
    end = text.find("\n## ", start + 1)
    text = text[:start] + section + (text[end + 1:] if end >= 0 else "")
else:
    text = text.rstrip("\n") + "\n\n" + section
open(path, "w").write(text)
print(section)
PY
