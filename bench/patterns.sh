#!/usr/bin/env bash
# The pattern-heavy workload: time per MB of the C++ engine (bench/driver.cpp,
# engine-text) on a document whose every string is checked by a "pattern",
# for the engine of one git revision and of the working tree.
#
#   bash bench/patterns.sh [BASE_REV] [REPS]
#
# Writes bench/patterns.csv and prints it: per revision, the median time of
# the pattern-heavy document (60,000 records, every string under a
# "pattern"; patterns that the old and the new engine read alike), of the
# records workload of bench/run.sh (20 MB, three patterns per record), in
# ms per MB, of small calls (bench/schemas/small.*, one pattern; each call
# compiles the schema), in microseconds per call, and of a small document
# against the generated 1,000-property schema of bench/run.sh (about 170
# patterns compiled per call), in ms per call. Pin it to one core for
# stable figures: taskset -c N bash bench/patterns.sh REV.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-}
reps=${2:-7}
work=.build/bench-patterns
mkdir -p "$work"

python3 - "$work" <<'PY'
import json, random, sys
work = sys.argv[1]
patterns = {
    "email": ("^[a-z0-9.]+@[a-z0-9]+\\.[a-z]{2,6}$", lambda r: "%s.%s@%s.org" % (w(r, 6), w(r, 4), w(r, 7))),
    "zip": ("^[0-9]{5}$", lambda r: "%05d" % r.randrange(100000)),
    "name": ("^[A-Z][a-z]+ [A-Z][a-z]+$", lambda r: "%s %s" % (w(r, 6).capitalize(), w(r, 8).capitalize())),
    "sha": ("^[a-f0-9]{40}$", lambda r: "".join(r.choice("0123456789abcdef") for _ in range(40))),
    "version": ("^v?[0-9]+\\.[0-9]+\\.[0-9]+$", lambda r: "v%d.%d.%d" % (r.randrange(20), r.randrange(50), r.randrange(99))),
    "slug": ("^[a-z][a-z0-9-]*$", lambda r: w(r, 12) + "-" + w(r, 5)),
    "text": ("[a-z]", lambda r: " ".join(w(r, 7) for _ in range(8))),
}
def w(r, n):
    return "".join(r.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(n))
schema = {"type": "array", "items": {"type": "object", "additionalProperties": False,
          "properties": {k: {"type": "string", "pattern": p} for k, (p, _) in patterns.items()},
          "patternProperties": {"^x-[a-z]+$": {"type": "string", "pattern": "^[A-Za-z0-9 ]*$"}}}}
r = random.Random(7)
records = []
for i in range(60000):
    rec = {k: g(r) for k, (_, g) in patterns.items()}
    rec["x-" + w(r, 5)] = "Note " + w(r, 10)
    records.append(rec)
json.dump(schema, open(work + "/schema.json", "w"))
json.dump(records, open(work + "/doc.json", "w"))
PY
# PATTERNS_DATA_ONLY=1: write the workload and stop (bench/events.sh uses it).
[ "${PATTERNS_DATA_ONLY:-}" = 1 ] && exit 0

build_driver() {  # build_driver SRC_DIR OUT
  # shellcheck disable=SC2046
  g++ -std=gnu++17 -O2 -DNDEBUG -I"$1/src" $(bash tools/engine-sources.sh --cflags) -o "$2" "$1/bench/driver.cpp" $(bash tools/engine-sources.sh "$1/src") \
    $(bash tools/engine-sources.sh --libs)
}
g++ -std=gnu++11 -O2 -o "$work/generate" bench/generate.cpp
[ -f "$work/records.json" ] || "$work/generate" records 20000000 "$work/records.json"
[ -f "$work/props-1000.schema.json" ] || "$work/generate" props-schema 1000 "$work/props-1000.schema.json"
[ -f "$work/props.json" ] || "$work/generate" props-doc "$work/props.json"

median() {  # median COMMAND...: the median of the driver's seconds over $reps runs
  local times=()
  for _ in $(seq "$reps"); do times+=("$("$@" | sed -n 's/.*seconds=\([0-9.e-]*\).*/\1/p')"); done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
per() { python3 -c "print(round($1 * $3 / $2, 2))"; }
size() { python3 -c "import os; print(round(os.path.getsize('$1') / 1e6, 3))"; }

revs=(worktree)
[ -n "$base" ] && revs=("$base" worktree)
calls=20000
echo "revision,workload,size,median_seconds,per_unit" > bench/patterns.csv
for rev in "${revs[@]}"; do
  dir=$work/src-$rev
  rm -rf "$dir"; mkdir -p "$dir"
  if [ "$rev" = worktree ]; then cp -r src bench "$dir"/; label="worktree at $(git rev-parse --short HEAD)"
  else git archive "$rev" src bench | tar -x -C "$dir"; label=$(git rev-parse --short "$rev"); fi
  build_driver "$dir" "$work/driver-$rev"
  d=$work/driver-$rev
  t=$(median "$d" engine-text "$work/schema.json" "$work/doc.json")
  echo "$label,patterns (ms per MB),$(size "$work/doc.json"),$t,$(per "$t" "$(size "$work/doc.json")" 1000)" >> bench/patterns.csv
  t=$(median "$d" engine-text bench/schemas/records.schema.json "$work/records.json")
  echo "$label,records (ms per MB),$(size "$work/records.json"),$t,$(per "$t" "$(size "$work/records.json")" 1000)" >> bench/patterns.csv
  t=$(median "$d" engine-loop bench/schemas/small.schema.json bench/schemas/small.json $calls)
  echo "$label,small calls (us per call),$calls,$t,$(per "$t" $calls 1000000)" >> bench/patterns.csv
  t=$(median "$d" engine-loop "$work/props-1000.schema.json" "$work/props.json" 200)
  echo "$label,1000-property schema (ms per call),200,$t,$(per "$t" 200 1000)" >> bench/patterns.csv
done
cat bench/patterns.csv
