#!/usr/bin/env bash
# Builds tests/engine/compare_engines (the package's engine of src/ beside the
# frozen engine of fuzz/oracle/, which fuzz/oracle/build.sh makes into a
# shared object of its own) with R's flags and runs it on the
# JSON-Schema-Test-Suite fixtures, the fuzz corpus, the tables of
# tests/engine/cases/ and, when recorded, the pairs the R tests validate
# (.build/r-cases), each schema also wrapped in allOf and not/not; the schema
# notices of every distinct schema against the frozen ones (--notices).
#   bash tests/engine/compare.sh [compare_engines options]
#   bash tests/engine/compare.sh --build-only   build, print the binary's path
# Record the R tests' pairs first (about three minutes; needs make test's .lib):
#   Rscript tests/engine/record_r_cases.R .build/r-cases
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${COMPARE_BUILD:-$PWD/.build/compare}  # one per compiler, so that neither rebuilds the other's
mkdir -p "$build"
CXX=${CXX:-g++}
# shellcheck disable=SC2086
CXX=$CXX bash fuzz/oracle/build.sh "$build/libtarnwick_oracle.so" -O2 -DNDEBUG ${EXTRA_FLAGS:-} >/dev/null
mapfile -t engine < <(bash tools/engine-sources.sh src)
# shellcheck disable=SC2046
$CXX -std=c++17 -O2 -DNDEBUG -Isrc $(bash tools/engine-sources.sh --cflags) ${EXTRA_FLAGS:-} tests/engine/compare_engines.cpp tests/engine/old_engine.cpp \
  tests/engine/new_engine.cpp "${engine[@]}" -o "$build/compare_engines" $(bash tools/engine-sources.sh --libs) \
  -L"$build" -ltarnwick_oracle -Wl,-rpath,"$build"
if [ "${1:-}" = --build-only ]; then echo "$build/compare_engines"; exit 0; fi
tables=()
for t in tests/engine/cases/*.tsv; do [ -f "$t" ] && tables+=(--table "$t"); done
[ -d .build/r-cases ] && tables+=(--corpus .build/r-cases)
[ -d .build/r-cases/rooted ] && tables+=(--rooted .build/r-cases/rooted)
"$build/compare_engines" --wrap --notices --expect tests/engine/notices/expected.tsv "$@" --suite tests/testthat/fixtures/json-schema-test-suite/cases.tsv \
  --corpus fuzz/corpus "${tables[@]}"
