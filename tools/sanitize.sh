#!/usr/bin/env bash
# Builds the package with AddressSanitizer and UndefinedBehaviorSanitizer (gcc)
# and runs the package's test suite under them. Exits non-zero on any
# sanitizer report or failed test.
#
# The package is copied to .build/sanitize/pkg and built there, so the objects
# in src/ of the checkout (used by `make setup`) are never touched, and it is
# installed into .build/sanitize/lib with a private Makevars file given
# through R_MAKEVARS_USER. R itself is not instrumented, so the gcc runtime is
# preloaded; R leaks on purpose at exit, so leak detection is off (the fuzzer,
# fuzz/run.sh, looks for leaks in the engine). Reports go to
# .build/sanitize/reports/, which catches them from child R processes too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# R, Rcpp and testthat: tools/setup.sh installs them
# when one is missing (it also installs the package into .lib, not needed here).
if ! command -v Rscript >/dev/null 2>&1 ||
   ! Rscript -e 'quit(status = !all(c("Rcpp", "testthat") %in% rownames(installed.packages())))' >/dev/null 2>&1; then
  bash tools/setup.sh
fi

libasan=$(gcc -print-file-name=libasan.so)
libubsan=$(gcc -print-file-name=libubsan.so)
if [ ! -f "$libasan" ] || [ ! -f "$libubsan" ]; then
  echo "gcc's sanitizer runtimes (libasan, libubsan) are missing; install gcc's development package (g++)" >&2
  exit 1
fi
# The install cannot test-load the library (the runtime must be preloaded);
# the test suite loads it below.
# -print-file-name gives the linker script or symlink; the loader needs the
# real shared object.
libasan=$(readlink -f "$libasan")
libubsan=$(readlink -f "$libubsan")

work=.build/sanitize
rm -rf "$work/pkg" "$work/lib" "$work/reports"
mkdir -p "$work/pkg" "$work/lib" "$work/reports"

# The package sources only, without objects of an earlier build.
cp -R DESCRIPTION NAMESPACE configure cleanup R src man inst tests "$work/pkg/"
[ -f LICENSE ] && cp LICENSE "$work/pkg/"
find "$work/pkg/src" -name "*.o" -delete; rm -f "$work/pkg"/src/*.so "$work/pkg/src/Makevars"

# R's own optimisation and -DNDEBUG, plus the sanitizers. pointer-overflow
# stays recoverable so that fuzz/ubsan.supp can silence its one known report
# inside rapidjson's internal stack; every other report still stops the run.
san="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -fsanitize-recover=pointer-overflow"
cat > "$work/Makevars" <<EOF
CXXFLAGS = -g -O2 $san
CXX11FLAGS = -g -O2 $san
CXX14FLAGS = -g -O2 $san
CXX17FLAGS = -g -O2 $san
LDFLAGS = -fsanitize=address,undefined
EOF

echo "building tarnwick with ASan and UBSan into $work/lib"
if ! (cd "$work/pkg" && R_MAKEVARS_USER="$root/$work/Makevars" \
        R CMD INSTALL --preclean --no-multiarch --no-test-load -l "$root/$work/lib" . >"$root/$work/install.log" 2>&1); then
  cat "$work/install.log" >&2
  exit 1
fi
if ! grep -q -- "-fsanitize=address" "$work/install.log"; then
  echo "the sanitizer flags did not reach the compiler; see $work/install.log" >&2
  exit 1
fi

# tools/run-tests.R runs tests/testthat against the library in ./.lib; inside
# the copy that is the sanitized one.
ln -sfn ../lib "$work/pkg/.lib"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1:log_path=$root/$work/reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp:log_path=$root/$work/reports/ubsan"

# AddressSanitizer's red zones make the engine's frames several times their
# size at -O2: the 5000 levels of the depth budget take under 1 MB of stack
# in the R build and 6 to 8 MB under the sanitizers, which the default 8 MB
# does not hold once the test harness's own frames are below. The budget is
# counted in levels, so a larger stack changes no verdict.
ulimit -s 16384 2>/dev/null || ulimit -s unlimited 2>/dev/null || true
echo "running the test suite under the sanitizers"
set +e
(cd "$work/pkg" && LD_PRELOAD="$libasan $libubsan" Rscript "$root/tools/run-tests.R") 2>&1 | tee "$work/tests.log"
status=${PIPESTATUS[0]}
set -e

reports=$(ls "$work/reports")
if [ -n "$reports" ]; then
  echo "sanitizer reports:" >&2
  for f in "$work"/reports/*; do
    echo "--- $f" >&2
    head -60 "$f" >&2
  done
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "the test suite failed under the sanitizers (exit status $status)" >&2
  exit 1
fi
echo "sanitize: clean"
