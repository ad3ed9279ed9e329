#!/usr/bin/env bash
# Builds the frozen engine (fuzz/oracle/) into its own shared object: every
# symbol hidden but the entries of oracle.h, bound to itself (-Bsymbolic), so
# that its specializations of rapidjson templates never meet the engine under
# test that links it.
#
#   bash fuzz/oracle/build.sh OUTPUT.so [COMPILER FLAGS...]
#
# CXX names the compiler (default g++). Rebuilds only when the sources, the
# compiler or the flags changed (OUTPUT.so.stamp); prints "rebuilt" when it did.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:?usage: bash fuzz/oracle/build.sh OUTPUT.so [FLAGS...]}
shift
CXX=${CXX:-g++}
sources=(fuzz/oracle/oracle.cpp)
for f in fuzz/oracle/src/*.cpp; do sources+=("$f"); done
read -r -a cflags <<< "$(bash tools/engine-sources.sh --cflags)"
flags=("$@" -std=c++17 -fPIC -shared -fvisibility=hidden -fvisibility-inlines-hidden -Wl,-Bsymbolic
       -I fuzz/oracle/src "${cflags[@]}")
stamp=$( (echo "$CXX ${flags[*]}"; cat "${sources[@]}" $(find fuzz/oracle/src -name '*.h' | sort) fuzz/oracle/oracle.h) | cksum)
if [ -f "$out" ] && [ -f "$out.stamp" ] && [ "$(cat "$out.stamp")" = "$stamp" ]; then exit 0; fi
echo "building $out from fuzz/oracle/ (the frozen engine of $(cat fuzz/oracle/REVISION))" >&2
mkdir -p "$(dirname "$out")"
# shellcheck disable=SC2046
$CXX "${flags[@]}" "${sources[@]}" -o "$out.tmp" $(bash tools/engine-sources.sh --libs)
mv "$out.tmp" "$out"
echo "$stamp" > "$out.stamp"
echo rebuilt
