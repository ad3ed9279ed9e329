#!/usr/bin/env bash
# Differential test of the engine against python3-jsonschema's Draft4Validator.
#
#   bash differential/run.sh [COUNT]     COUNT random schemas (default 10000),
#                                        five documents each
# Environment:
#   DIFF_SEED=N      seed of the generator (default fixed, so runs repeat)
#   DIFF_ARGS="..."  more options for differential/differential.py
#                    (--docs N, --show N)
#
# Builds the R-free engine (src/engine.cpp, messages.cpp, pattern.cpp,
# ecma_translate.cpp) with a small driver into .build/differential, compiled as
# R compiles the package (-O2 -DNDEBUG). The judge runs on /usr/bin/python3
# (the first python3 on PATH may be another); python3-jsonschema is installed
# with apt-get when it is missing and this runs as root, otherwise the script
# says what to install and stops. Exits 1 when the engine and the judge
# disagree on any case (each class is shown shrunk, with both verdicts).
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
[ -f /usr/include/rapidjson/schema.h ] || [ -n "${RAPIDJSON_INCLUDE_DIR:-}" ] || missing+=(rapidjson-dev)
command -v "$CXX" >/dev/null 2>&1 || missing+=(g++)
bash tools/install-missing.sh ${missing[@]+"${missing[@]}"}

build=.build/differential
mkdir -p "$build"
includes=(-Isrc)
[ -n "${RAPIDJSON_INCLUDE_DIR:-}" ] && includes+=(-I"$RAPIDJSON_INCLUDE_DIR")
sources=(differential/driver.cpp src/engine.cpp src/messages.cpp src/pattern.cpp src/ecma_translate.cpp)
stamp=$(cat "${sources[@]}" src/*.h | cksum)
if [ ! -x "$build/driver" ] || [ "$(cat "$build/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "building $build/driver"
  "$CXX" -std=gnu++11 -O2 -DNDEBUG "${includes[@]}" "${sources[@]}" -o "$build/driver" -lre2 -lpcre2-8 -pthread
  echo "$stamp" > "$build/stamp"
fi

# shellcheck disable=SC2086
exec "$python" differential/differential.py --driver "$build/driver" --count "$count" --seed "$seed" ${DIFF_ARGS:-}
