#!/usr/bin/env bash
# Installs what the package needs when it is missing: system packages with
# apt-get (only as root; otherwise says what to install and stops), then the
# package itself into .lib inside the checkout. Nothing else is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
if ! command -v Rscript >/dev/null 2>&1; then
  missing+=(r-base-dev r-cran-rcpp r-cran-testthat r-cran-cli r-cran-future)
else
  Rscript -e 'quit(status = !requireNamespace("Rcpp", quietly = TRUE))' >/dev/null 2>&1 || missing+=(r-cran-rcpp)
  Rscript -e 'quit(status = !requireNamespace("testthat", quietly = TRUE))' >/dev/null 2>&1 || missing+=(r-cran-testthat)
  Rscript -e 'quit(status = !requireNamespace("cli", quietly = TRUE))' >/dev/null 2>&1 || missing+=(r-cran-cli)
  Rscript -e 'quit(status = !requireNamespace("future", quietly = TRUE))' >/dev/null 2>&1 || missing+=(r-cran-future)
fi
[ -f /usr/include/re2/re2.h ] || [ -f /usr/local/include/re2/re2.h ] || missing+=(libre2-dev)
[ -f /usr/include/pcre2.h ] || [ -f /usr/local/include/pcre2.h ] || missing+=(libpcre2-dev)
[ -f /usr/include/zlib.h ] || [ -f /usr/local/include/zlib.h ] || missing+=(zlib1g-dev)

bash tools/install-missing.sh ${missing[@]+"${missing[@]}"}

lib=.lib
mkdir -p "$lib"
stamp="$lib/tarnwick/.source-stamp"
# The package's sources in every folder of src/ but the vendored copies.
own_sources() { find src -path src/vendor -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort; }
current=$( (ls -l DESCRIPTION NAMESPACE configure $(own_sources) src/Makevars.in R/*.R man/*.Rd inst/extdata/* 2>/dev/null; cat $(own_sources) R/*.R 2>/dev/null) | cksum)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$current" ]; then
  exit 0
fi
echo "installing tarnwick into $lib (about a minute of compiling on one core)"
./cleanup
# The compiler's progress, one line per file; the whole output goes to the log.
if ! R CMD INSTALL --preclean --no-multiarch -l "$lib" . 2>&1 | tee "$lib/install.log" |
     sed -u -n -e 's/.* -c \([^ ]*\) -o .*/  compiling \1/p' -e 's/.* -shared .* -o \([^ ]*\) .*/  linking \1/p'; then
  cat "$lib/install.log" >&2
  exit 1
fi
./cleanup
echo "$current" > "$stamp"
