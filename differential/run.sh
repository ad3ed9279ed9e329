#!/usr/bin/env bash
# Differential test of the engine against python3-jsonschema (Draft4Validator,
# Draft6Validator, Draft7Validator, Draft201909Validator, Draft202012Validator),
# with ajv on Node.js as a second judge (ajv-draft-04 for draft 04, ajv 8's
# draft-07 mode for drafts 06 and 07, its 2019 and 2020 classes for drafts
# 2019-09 and 2020-12).
#
#   bash differential/run.sh [COUNT]     COUNT random schemas per draft
#                                        (default 10000), five documents each
# Environment:
#   DIFF_SEED=N      seed of the generator (default fixed, so runs repeat)
#   DIFF_DRAFTS="4 6 7 2019 2020"  the drafts to run, one run each (default
#                    all five; 2019 and 2020 run differential/later_drafts.py,
#                    whose schemas hold unevaluated*, in-place keywords and
#                    $recursiveRef or $dynamicRef, COUNT/4 of them)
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
# The drafts 2019-09 and 2020-12 need a newer jsonschema than Debian 12's
# (4.10, which reads unevaluatedItems and unevaluatedProperties alike in both
# drafts, and both otherwise than they say): DIFF_PYTHON or the first python3
# whose jsonschema is $LATER_JSONSCHEMA or newer judges them; when there is
# none, jsonschema $LATER_JSONSCHEMA is installed with pip into a venv,
# .build/differential/venv, once (python3-venv with apt-get when missing).
# After set-up nothing is fetched.
# Exits 1 when a run finds a fault (each class is shown shrunk, with both
# verdicts): for draft 04 any disagreement with the judge, for drafts 06 and
# later one where both judges agree against the engine (see
# differential/later_drafts.py for the judges' known deviations in 2019-09).
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-10000}
case "$count" in
  '' | *[!0-9]*) echo "usage: bash differential/run.sh [COUNT]" >&2; exit 2 ;;
esac
seed=${DIFF_SEED:-20261222}
python=/usr/bin/python3
CXX=${CXX:-g++}
LATER_JSONSCHEMA=4.26.0
drafts=${DIFF_DRAFTS:-4 6 7 2019 2020}
later=no
case " $drafts " in *" 2019 "* | *" 2020 "*) later=yes ;; esac

missing=()
[ -x "$python" ] || missing+=(python3)
if [ -x "$python" ] && ! "$python" -c 'import jsonschema' >/dev/null 2>&1; then
  missing+=(python3-jsonschema)
fi
command -v "$CXX" >/dev/null 2>&1 || missing+=(g++)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
venv=.build/differential/venv

# The judge of the later drafts: DIFF_PYTHON, else the first python3 on PATH
# or /usr/bin/python3 whose jsonschema is $LATER_JSONSCHEMA or newer, else
# the venv (made once).
later_ok() { "$1" -c 'import sys, importlib.metadata as m
v = tuple(int(x) for x in m.version("jsonschema").split(".")[:3])
sys.exit(v < tuple(int(x) for x in sys.argv[1].split(".")))' "$LATER_JSONSCHEMA" >/dev/null 2>&1; }
later_python=
if [ "$later" = yes ]; then
  for candidate in ${DIFF_PYTHON:-} "$(command -v python3 || true)" "$python" "$venv/bin/python3"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ] && later_ok "$candidate"; then later_python=$candidate; break; fi
  done
fi
if [ "$later" = yes ] && [ -z "$later_python" ] && [ -x "$python" ] &&
   ! "$python" -c 'import ensurepip, venv' >/dev/null 2>&1; then
  missing+=(python3-venv)
fi
bash tools/install-missing.sh ${missing[@]+"${missing[@]}"}
if [ "$later" = yes ] && [ -z "$later_python" ]; then
  echo "installing jsonschema $LATER_JSONSCHEMA into $venv"
  rm -rf "$venv"
  "$python" -m venv "$venv"
  "$venv/bin/python3" -m pip install --quiet --disable-pip-version-check "jsonschema==$LATER_JSONSCHEMA" </dev/null || true
  later_ok "$venv/bin/python3" ||
    { echo "jsonschema $LATER_JSONSCHEMA could not be installed into $venv (set DIFF_PYTHON to a python3 that has it)" >&2; exit 1; }
  later_python=$venv/bin/python3
fi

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
for draft in $drafts; do
  if [ "$draft" = 2019 ] || [ "$draft" = 2020 ]; then
    "$later_python" differential/later_drafts.py --driver "$build/driver" --draft "$draft" \
      --count $(( (count + 3) / 4 )) --seed "$seed" \
      --ajv differential/ajv_judge.js --node-modules "$PWD/$node_dir/node_modules" || status=1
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
