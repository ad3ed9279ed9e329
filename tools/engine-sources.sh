#!/usr/bin/env bash
# The R-free engine, for the programs that link it without R (fuzzer,
# benchmarks, differential test, ThreadSanitizer build, engine checks).
#   engine-sources.sh [SRC]         the .cpp files of SRC (default: src) that
#                                   include no R or Rcpp header, one per line
#   engine-sources.sh --libs        the libraries those files link
set -euo pipefail
if [ "${1:-}" = --libs ]; then
  echo "-lre2 -lpcre2-8 -lz -pthread"
  exit 0
fi
src=${1:-src}
for f in "$src"/*.cpp; do
  grep -q -E '#include *["<](tarnwick\.h|Rcpp\.h|R\.h|Rinternals\.h)[">]' "$f" || echo "$f"
done
