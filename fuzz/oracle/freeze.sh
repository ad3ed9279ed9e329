#!/usr/bin/env bash
# Makes the frozen engine that the fuzz target compares every verdict with:
# the sources and headers of src/ at revision REV that the pipeline of one
# validation, the compiled schema of the batch interface (rooted at a
# pointer) and the schema notices need (no NDJSON or files), with the corrections
# layer of src/schema/ (drafts 04, 06 and 07), copied unchanged into
# fuzz/oracle/src/. Run once, when the engine is about to be reworked; the
# copy is committed, so the oracle stays what it was.
#
#   bash fuzz/oracle/freeze.sh REV
#
# Both copies specialize rapidjson templates (some for library types), so the
# two must never meet in one symbol table: fuzz/run.sh builds the frozen copy
# into its own shared object with hidden visibility (oracle.cpp exports its
# three functions), and the target links it beside the current engine.
set -euo pipefail
cd "$(dirname "$0")/../.."
rev=${1:?usage: bash fuzz/oracle/freeze.sh REV}
out=fuzz/oracle/src
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
git archive "$rev" src | tar -x -C "$tmp"
rm -rf "$out"; mkdir -p "$out"
for f in engine.cpp messages.cpp pattern.cpp ecma_translate.cpp batch.cpp; do
  cp "$tmp/src/$f" "$out/"
done
# The schema notices, at revisions that have them.
for f in "$tmp"/src/schema_notices*.cpp; do
  grep -q 'tarnwick\.h' "$f" || cp "$f" "$out/"
done
# The pattern automaton, at revisions that have it.
if [ -f "$tmp/src/pattern_dfa.cpp" ]; then cp "$tmp/src/pattern_dfa.cpp" "$out/"; fi
# Every header of src/ (some are not needed; none is heavy) and the
# corrections layer of src/schema/.
cp "$tmp"/src/*.h "$out/"
rm -f "$out/tarnwick.h"  # the R boundary's
mkdir -p "$out/schema"
cp "$tmp"/src/schema/*.h "$out/schema/"
git rev-parse --short "$rev" > fuzz/oracle/REVISION
echo "froze src/ of $(cat fuzz/oracle/REVISION) into $out: $(find "$out" -type f | wc -l) files"
