#!/usr/bin/env bash
# Builds tests/engine/values_bench with R's flags and prints the instructions
# per value of the new evaluator (callgrind) on SCHEMA and a file of LINES.
#   bash tests/engine/values_bench.sh SCHEMA LINES [MAX_ERRORS]
# MAX_ERRORS: the all-errors mode (json_errors()), up to that many errors.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=.build/values-bench
mkdir -p "$build"
schema=$(realpath "$1")
lines=$(realpath "$2")
# shellcheck disable=SC2046
${CXX:-g++} -std=c++17 -O2 -DNDEBUG -g -Isrc $(bash tools/engine-sources.sh --cflags) tests/engine/values_bench.cpp \
  $(bash tools/engine-sources.sh src) \
  -o "$build/values_bench" $(bash tools/engine-sources.sh --libs)
out=$build/callgrind.out
summary=$(valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*validate_lines*' \
  "$build/values_bench" "$schema" "$lines" ${3:-} 2>/dev/null)
instructions=$(callgrind_annotate "$out" 2>/dev/null | grep "PROGRAM TOTALS" | tr -d , | awk "{print \$1}")
values=$(echo "$summary" | awk '{print $5}')
echo "$summary"
awk -v i="$instructions" -v v="$values" 'BEGIN {printf "%.0f instructions, %.1f per value\n", i, i / v}'
