#!/usr/bin/env bash
# make differential-patterns: node's ECMA-262 engine against the package's
# pattern matcher on the corpus of real-world patterns (corpus.json, gathered
# from JSON Schemas shipped in npm packages by gather.py; every entry names
# its package@version and file).
#
# Installs randexp from npm into .build/differential-patterns (never into the
# checkout's tracked files), lets node write the strings and its verdicts
# (cases.js), builds compare.cpp over the engine's pattern sources as R
# builds them (-O2 -DNDEBUG) and compares. Exits non-zero when fewer than
# MIN_PERCENT (default 99) of the patterns agree with node on every string.
# RANDOM_PATTERNS=N compares N random patterns (cases.js) instead of the
# corpus; SEED=S changes the strings and the random patterns.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=differential/patterns
build=.build/differential-patterns
mkdir -p "$build/node"

missing=()
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ -f /usr/include/re2/re2.h ] || missing+=(libre2-dev)
[ -f /usr/include/pcre2.h ] || missing+=(libpcre2-dev)
bash tools/install-missing.sh ${missing[@]+"${missing[@]}"}

if [ ! -d "$build/node/node_modules/randexp" ]; then
  [ -f "$build/node/package.json" ] || echo '{"name": "tarnwick-differential-patterns", "private": true}' > "$build/node/package.json"
  (cd "$build/node" && npm install --no-audit --no-fund --silent randexp@0.7.0 >/dev/null)
fi
NODE_PATH=$build/node/node_modules node "$here/cases.js" "$here/corpus.json" "$build/cases.json" "${SEED:-7}" \
  "${RANDOM_PATTERNS:-0}"

cxx=${CXX:-g++}
# shellcheck disable=SC2046
$cxx -std=gnu++17 -O2 -DNDEBUG -Isrc $(bash tools/engine-sources.sh --cflags) -o "$build/compare" "$here/compare.cpp" src/patterns/pattern.cpp src/patterns/pattern_dfa.cpp src/patterns/ecma_translate.cpp src/patterns/pcre2_bounds.cpp \
  $(bash tools/engine-sources.sh --libs)
"$build/compare" "$build/cases.json" "${MIN_PERCENT:-99}"
