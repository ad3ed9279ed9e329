#!/usr/bin/env bash
# R CMD build and R CMD check --as-cran, with the checks that need the
# internet turned off, compiled under CRAN's warning flags (-Wall -pedantic;
# headers that are not the package's own are system headers, see
# tools/strict-flags.sh), so a warning of the package's sources fails it. Fails on any error or warning, and on any note but the
# one about native routines not being registered (the package looks its
# routines up by name on purpose).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
work=.build/check
# The check of configure and cleanup needs checkbashisms (Debian: devscripts).
if ! command -v checkbashisms >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends devscripts </dev/null >/dev/null ||
      { apt-get update -qq </dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends devscripts </dev/null >/dev/null; }
  else
    echo "checkbashisms is missing: install it first (Debian: apt-get install devscripts)" >&2
    exit 1
  fi
fi
rm -rf "$work"
mkdir -p "$work"
# Build from a copy of the sources alone: R CMD build would first copy every
# file of the checkout, build products and benchmark data included.
mkdir -p "$work/src-copy/tarnwick"
git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$work/src-copy/tarnwick"
(cd "$work" && R CMD build --no-manual src-copy/tarnwick >build.log 2>&1) || { cat "$work/build.log"; exit 1; }
tarball=$(ls "$work"/tarnwick_*.tar.gz)
export _R_CHECK_CRAN_INCOMING_=FALSE
export _R_CHECK_CRAN_INCOMING_REMOTE_=FALSE
export _R_CHECK_FUTURE_FILE_TIMESTAMPS_=FALSE
export _R_CHECK_SYSTEM_CLOCK_=FALSE
export _R_CHECK_URLS_=FALSE
export R_LIBS="${R_LIBS:-}"
bash tools/strict-flags.sh "$(R CMD config CXX17 | cut -d' ' -f1)" "-Wall -pedantic" > "$work/Makevars"
export R_MAKEVARS_USER="$top/$work/Makevars"
status=0
(cd "$work" && R CMD check --as-cran --no-manual "$(basename "$tarball")" >check.log 2>&1) || status=$?
log="$work/tarnwick.Rcheck/00check.log"
cat "$work/check.log"
[ "$status" -eq 0 ] || { echo "R CMD check failed (exit $status)"; exit 1; }
bad=$(grep -E '\.\.\. (WARNING|ERROR|NOTE)$' "$log" | grep -v 'checking compiled code \.\.\. NOTE$' || true)
if [ -n "$bad" ]; then
  echo "R CMD check reported more than the registration note:"
  echo "$bad"
  exit 1
fi
grep -q 'Status: ' "$log" && grep 'Status: ' "$log"
