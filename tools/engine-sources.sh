#!/usr/bin/env bash
# The R-free engine, for the programs that link it without R (fuzzer,
# benchmarks, differential test, ThreadSanitizer build, engine checks).
#   engine-sources.sh [SRC]         the .cpp files of SRC (default: src) and
#                                   its folders, the vendored copies aside, that
#                                   include no R or Rcpp header, one per line
#   engine-sources.sh --cflags [SRC]  the include flags those files need: the
#                                   rapidjson copy vendored in SRC (this
#                                   checkout's for a revision that has none)
#                                   and RE2's flags
#   engine-sources.sh --libs        the libraries those files link
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
pkg_config() { command -v pkg-config >/dev/null 2>&1 && pkg-config --exists re2 && pkg-config "$@" re2; }
if [ "${1:-}" = --libs ]; then
  echo "$(pkg_config --libs || echo -lre2) -lpcre2-8 -lz -pthread"
  exit 0
fi
if [ "${1:-}" = --cflags ]; then
  src=${2:-$here/src}
  vendored=$src/vendor/rapidjson
  [ -d "$vendored" ] || vendored=$here/src/vendor/rapidjson
  echo "-isystem $(cd "$vendored" && pwd) $(pkg_config --cflags || true)"
  exit 0
fi
src=${1:-src}
find "$src" -path "$src/vendor" -prune -o -name '*.cpp' -print | LC_ALL=C sort | while read -r f; do
  grep -q -E '#include *["<](([a-z_]+/)*tarnwick\.h|Rcpp\.h|R\.h|Rinternals\.h)[">]' "$f" || echo "$f"
done
