#!/usr/bin/env bash
# Builds and runs tests/engine/allocation_test (no allocation per value once
# the new evaluator is warm) with R's flags.
#   bash tests/engine/allocation_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
build=.build/allocation-test
mkdir -p "$build"
# shellcheck disable=SC2046
${CXX:-g++} -std=c++17 -O2 -DNDEBUG -g -rdynamic -Isrc $(bash tools/engine-sources.sh --cflags) tests/engine/allocation_test.cpp \
  $(bash tools/engine-sources.sh src) \
  -o "$build/allocation_test" $(bash tools/engine-sources.sh --libs)
"$build/allocation_test"
