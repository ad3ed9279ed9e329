#!/usr/bin/env bash
# Differential test of the engine against python3-jsonschema (Draft4Validator,
# Draft6Validator, Draft7Validator), with ajv on Node.js as a second judge
# (ajv-draft-04 for draft 04, ajv 8's draft-07 mode for drafts 06 and 07).
#
#   bash differential/run.sh [COUNT]     COUNT random schemas per draft
#                                        (default 10000), five documents each
# Environment:
#   DIFF_SEED=N      seed of the generator (default fixed, so runs repeat)
#   DIFF_DRAFTS="4 6 7 2020"  the drafts to run, one run each (default all
#                    four; 2020 runs differential/later_drafts.py, whose
#                    schemas hold unevaluated*, in-place keywords and
#                    $dynamicRef, judged by python3-jsonschema alone)
#   DIFF_SOURCES=DIR the engine's sources (default src), e.g. a snapshot of
#                    another branch
#   DIFF_ARGS="..."  more options for differential/differential.py
#                    (--docs N, --show N)
#
# Builds the R-free engine (src/engine.cpp, messages.cpp, pattern.cpp,
# ecma_translate.cpp) with a small driver into .build/differential, compiled as
# R compiles the package (-O2 -DNDEBUG). The judge runs on /usr/bin/python3
# (the first python3 on PATH may be another); python3-jsonschema is installed
# with apt-get when it is missing and this runs as root, otherwise the script
# says what to install and stops. ajv and ajv-draft-04 are installed with npm
# into .build/differential/node (Node.js and npm with apt-get when missing).
# Exits 1 when a run finds a fault (each class is shown shrunk, with both
# verdicts): for draft 04 any disagreement with the judge, for drafts 06 and
# 07 one where both judges agree against the engine.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-10000}
case "$count" in
  '' | *[!0-9]*) echo "usage: bash differential/run.sh [COUNT]" >&2; exit 2 ;;
esac
seed=${DIFF_SEED:-20261222}
python=/usr/bin/python3
CXX=${CXX:-g++}

missing=()
[ -x "$python" ] || missing+=(python3)
if [ -x "$python" ] && ! "$python" -c 'import jsonschema' >/dev/null 2>&1; then
  missing+=(python3-jsonschema)
fi
command -v "$CXX" >/dev/null 2>&1 || missing+=(g++)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
bash tools/install-missing.sh ${missing[@]+"${missing[@]}"}

node_dir=.build/differential/node
ajv_ok() { NODE_PATH=$node_dir/node_modules node -e 'require("ajv-draft-04")' >/dev/null 2>&1; }
if ! ajv_ok; then
  mkdir -p "$node_dir"
  [ -f "$node_dir/package.json" ] || echo '{"name": "tarnwick-differential", "private": true}' > "$node_dir/package.json"
  echo "installing ajv and ajv-draft-04 into $node_dir"
  (cd "$node_dir" && npm install --no-audit --no-fund --silent ajv ajv-draft-04 </dev/null)
  ajv_ok || { echo "ajv-draft-04 could not be installed into $node_dir" >&2; exit 1; }
fi

src=${DIFF_SOURCES:-src}
build=.build/differential
[ "$src" = src ] || build=.build/differential-$(basename "$src")
mkdir -p "$build"
includes=(-I"$src")
read -r -a cflags <<< "$(bash tools/engine-sources.sh --cflags "$src")"
includes+=("${cflags[@]}")
mapfile -t sources < <(echo differential/driver.cpp; bash tools/engine-sources.sh "$src")
stamp=$( (echo "$src"; cat "${sources[@]}" $(find "$src" -path "$src/vendor" -prune -o -name "*.h" -print | sort)) | cksum)
if [ ! -x "$build/driver" ] || [ "$(cat "$build/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "building $build/driver"
  "$CXX" -std=gnu++17 -O2 -DNDEBUG "${includes[@]}" "${sources[@]}" -o "$build/driver" $(bash tools/engine-sources.sh --libs)
  echo "$stamp" > "$build/stamp"
fi

status=0
for draft in ${DIFF_DRAFTS:-4 6 7 2020}; do
  if [ "$draft" = 2020 ]; then
    "$python" differential/later_drafts.py --driver "$build/driver" --count "$count" --seed "$seed" || status=1
    echo
    continue
  fi
  # shellcheck disable=SC2086
  "$python" differential/differential.py --driver "$build/driver" --count "$count" --seed "$seed" --draft "$draft" \
    --ajv differential/ajv_judge.js --node-modules "$PWD/$node_dir/node_modules" ${DIFF_ARGS:-} || status=1
  echo
done
# Every error of a document (json_errors(), from the package in .lib)
# against python3-jsonschema's iter_errors().
"$python" differential/errors.py --count "$count" --seed "$seed" --lib "${R_LIBS:-.lib}" || status=1
exit $status
