#!/usr/bin/env bash
# make strict: builds the package with clang 19 (STRICT_CXX=g++ for GCC) under
# -Wall -Wextra -pedantic, fails on any warning, and runs the whole test suite
# against that build. The vendored rapidjson and RE2, Rcpp and R's own headers
# are system headers here: their warnings are not the package's. The build
# uses the bundled RE2 (STRICT_RE2=system for the installed one), so the path
# of a machine without RE2 is built and tested too; RE2's own sources compile
# without warning flags.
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
re2=bundled
[ "${STRICT_RE2:-bundled}" = system ] && re2=""
TARNWICK_RE2=$re2 MAKEFLAGS="-j$(nproc)" R_MAKEVARS_USER="$PWD/$work/Makevars" R CMD INSTALL --preclean --no-multiarch -l "$work/lib" . >"$work/install.log" 2>&1 || status=$?
./cleanup
if [ "$status" -ne 0 ]; then cat "$work/install.log" >&2; exit 1; fi
if ! grep -q -- "^$CXX .*-pedantic" "$work/install.log" ||
   { [ -n "$re2" ] && ! grep -q 'RE2: the bundled copy' "$work/install.log"; }; then
  echo "the strict flags did not reach the compiler; see $work/install.log" >&2
  exit 1
fi
if grep -n -E 'warning:' "$work/install.log"; then
  echo "the package's sources warn under $CXX -Wall -Wextra -pedantic (above)" >&2
  exit 1
fi
echo "no warnings; running the test suite against this build"
TARNWICK_LIB="$work/lib" Rscript tools/run-tests.R
