#!/usr/bin/env bash
# What an install costs: R CMD INSTALL of revision(s) of the package on one
# core (no parallel make), as a fresh clone would be installed, with the
# seconds of every compiled file and what is left for R's own steps.
#
#   bash bench/install.sh [REV ...]     default: HEAD
#
# Writes one CSV row per revision and file to .build/install/install.csv
# and prints a table per revision. TARNWICK_RE2=bundled is passed through.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/.build/install
rm -rf "$work"
mkdir -p "$work"
cat > "$work/timecxx" <<'SH'
#!/bin/sh
# Compiler wrapper: the seconds of each object, appended to $TIMES.
start=$(date +%s.%N)
"$@"
status=$?
end=$(date +%s.%N)
out=""; prev=""
for a in "$@"; do [ "$prev" = "-o" ] && out=$a; prev=$a; done
echo "$out $(echo "$end - $start" | bc)" >> "$TIMES"
exit $status
SH
chmod +x "$work/timecxx"
cxx=$(R CMD config CXX17 | cut -d' ' -f1)
printf 'CXX17 = %s %s\n' "$work/timecxx" "$cxx" > "$work/Makevars"
echo "revision,file,seconds" > "$work/install.csv"
# Revisions from before rapidjson was vendored look for its headers: this
# checkout's copy.
export RAPIDJSON_INCLUDE_DIR=$root/src/vendor/rapidjson
for rev in "${@:-HEAD}"; do
  short=$(git rev-parse --short "$rev")
  tree=$work/$short
  mkdir -p "$tree/src" "$tree/lib"
  git archive "$rev" | tar -x -C "$tree/src"
  export TIMES=$tree/times
  : > "$TIMES"
  (cd "$tree/src" && MAKEFLAGS= R_MAKEVARS_USER="$work/Makevars" /usr/bin/time -f '%e %U %S' -o "$tree/total" \
     R CMD INSTALL --no-multiarch -l "$tree/lib" . > "$tree/install.log" 2>&1) ||
    { echo "install of $short failed: $tree/install.log" >&2; exit 1; }
  read -r wall user sys < "$tree/total"
  compiled=$(awk '{s += $2} END {printf "%.1f", s}' "$TIMES")
  echo "== $short: $wall s wall ($user s user, $sys s system), $compiled s compiling, the rest R's own steps"
  sort -k2 -n -r "$TIMES" | awk '{printf "  %-34s %5.1f s\n", $1, $2}'
  awk -v r="$short" '{print r "," $1 "," $2}' "$TIMES" >> "$work/install.csv"
  echo "$short,total wall,$wall" >> "$work/install.csv"
done
