#!/usr/bin/env bash
# make tsan: builds the batch runner and the R-free engine with
# ThreadSanitizer (clang-14 -fsanitize=thread), as R builds them otherwise
# (-O2 -DNDEBUG), and runs tools/tsan_batch.cpp, which drives every batch
# path on several threads, then tests/engine/pattern_test.cpp (first searches
# of shared patterns from two threads). Fails on any report or mismatch. Installs clang-14
# with apt-get when it is missing and this runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${TSAN_CXX:-clang++-14}
missing=()
command -v "$CXX" >/dev/null 2>&1 || missing+=(clang-14)
[ -f /usr/include/zlib.h ] || missing+=(zlib1g-dev)
[ -f /usr/include/re2/re2.h ] || missing+=(libre2-dev)
[ -f /usr/include/pcre2.h ] || missing+=(libpcre2-dev)
bash tools/install-missing.sh ${missing[@]+"${missing[@]}"}

# The longest history: with the default, a race whose first access lies
# far back (the calling thread hands out inputs and then does work of its
# own) goes unreported, because its stack cannot be restored.
options="halt_on_error=1 exitcode=66 history_size=7 ${TSAN_OPTIONS:-}"
build=.build/tsan
mkdir -p "$build/work"
mapfile -t sources < <(bash tools/engine-sources.sh src)
includes=(-Isrc)
read -r -a cflags <<< "$(bash tools/engine-sources.sh --cflags)"
includes+=("${cflags[@]}")
"$CXX" -std=c++17 -O2 -g -DNDEBUG -fno-omit-frame-pointer -fsanitize=thread "${includes[@]}" \
  tools/tsan_batch.cpp "${sources[@]}" $(bash tools/engine-sources.sh --libs) -o "$build/tsan_batch"
TSAN_OPTIONS="$options" "$build/tsan_batch" "$build/work"
# The pattern matcher's first searches of a shared pattern from two threads
# (tests/engine/pattern_test.cpp), where its engines are made on first use.
"$CXX" -std=c++17 -O2 -g -DNDEBUG -fno-omit-frame-pointer -fsanitize=thread "${includes[@]}" \
  tests/engine/pattern_test.cpp src/patterns/pattern.cpp src/patterns/pattern_dfa.cpp src/patterns/ecma_translate.cpp src/patterns/pcre2_bounds.cpp \
  $(bash tools/engine-sources.sh --libs) -o "$build/pattern_test"
TSAN_OPTIONS="$options" "$build/pattern_test" > "$build/pattern_test.out"
echo "pattern checks under ThreadSanitizer: $(grep -c '^ok' "$build/pattern_test.out") passed"
