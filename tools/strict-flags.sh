#!/usr/bin/env bash
# A user Makevars (for R_MAKEVARS_USER) that compiles the package with
# compiler $1 and warning flags $2, R's optimisation level kept. Every header
# that is not the package's own is a system header, so only the package's
# sources can warn: the vendored copies (paths relative to src/, where R
# compiles), Rcpp's and R's. The bundled RE2's own files compile with -w.
set -euo pipefail
cxx=$1
warnings=$2
rcpp=$(Rscript -e 'cat(system.file("include", package = "Rcpp"))')
rinclude=$(Rscript -e 'cat(R.home("include"))')
cat <<MK
CXX17 = $cxx
CXX17FLAGS = -g -O2 $warnings
CPPFLAGS = -isystem vendor/rapidjson -isystem vendor/re2 -isystem $rcpp -isystem $rinclude
vendor/re2/%.o: CXX17FLAGS = -g -O2 -w
MK
