#!/usr/bin/env bash
# make strict: builds the package with clang 19 (STRICT_CXX=g++ for GCC) under
# -Wall -Wextra -pedantic, fails on any warning, and runs the whole test suite
# against that build. The vendored rapidjson and RE2, Rcpp and R's own headers
# are system headers here: their warnings are not the package's.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${STRICT_CXX:-clang++-19}
command -v "$CXX" >/dev/null 2>&1 || bash tools/install-missing.sh clang-19
bash tools/setup.sh  # R, Rcpp, testthat and the libraries

work=.build/strict-$(basename "$CXX")
rm -rf "$work"
mkdir -p "$work/lib"
bash tools/strict-flags.sh "$CXX" "-Wall -Wextra -pedantic" > "$work/Makevars"
echo "building tarnwick with $CXX -Wall -Wextra -pedantic into $work/lib"
./cleanup
status=0
R_MAKEVARS_USER="$PWD/$work/Makevars" R CMD INSTALL --preclean --no-multiarch -l "$work/lib" . >"$work/install.log" 2>&1 || status=$?
./cleanup
if [ "$status" -ne 0 ]; then cat "$work/install.log" >&2; exit 1; fi
if ! grep -q -- "^$CXX .*-pedantic" "$work/install.log"; then
  echo "the strict flags did not reach the compiler; see $work/install.log" >&2
  exit 1
fi
if grep -n -E 'warning:' "$work/install.log"; then
  echo "the package's sources warn under $CXX -Wall -Wextra -pedantic (above)" >&2
  exit 1
fi
echo "no warnings; running the test suite against this build"
TARNWICK_LIB="$work/lib" Rscript tools/run-tests.R
