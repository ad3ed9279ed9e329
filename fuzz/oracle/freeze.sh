#!/usr/bin/env bash
# Makes the frozen engine that the fuzz target compares every verdict with:
# the R-free sources and headers of src/ at revision REV, copied unchanged
# into fuzz/oracle/src/. Run once, when the engine is about to be reworked;
# the copy is committed, so the oracle stays what it was.
#
#   bash fuzz/oracle/freeze.sh REV
#
# Both copies specialize rapidjson templates (some for library types), so the
# two must never meet in one symbol table: fuzz/run.sh builds the frozen copy
# into its own shared object with hidden visibility (oracle.cpp exports one
# function), and the target links it beside the current engine.
set -euo pipefail
cd "$(dirname "$0")/../.."
rev=${1:?usage: bash fuzz/oracle/freeze.sh REV}
out=fuzz/oracle/src
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
git archive "$rev" src | tar -x -C "$tmp"
rm -rf "$out"; mkdir -p "$out"
for f in $(bash tools/engine-sources.sh "$tmp/src") "$tmp"/src/*.h; do
  case "$f" in */tarnwick.h) continue ;; esac
  cp "$f" "$out/"
done
git rev-parse --short "$rev" > fuzz/oracle/REVISION
echo "froze src/ of $(cat fuzz/oracle/REVISION) into $out: $(ls "$out" | wc -l) files"
