#!/usr/bin/env bash
# Builds the libFuzzer target over the R-free engine and runs it.
#
#   bash fuzz/run.sh SECONDS        fuzz for SECONDS (default 600)
#   bash fuzz/run.sh 0              build the target only
#
# Environment:
#   FUZZ_JOBS=N             run N fuzzing processes in parallel (libFuzzer -fork=N)
#   TARNWICK_FUZZ_STRICT=1  report a rapidjson assertion that fired (an R error
#                           in the package) as a finding as well
#   FUZZ_ARGS="..."         extra libFuzzer flags
#   FUZZ_REV=REV            build the engine from src/ of git revision REV
#                           instead of the working tree
#
# Installs clang-14 and libclang-rt-14-dev with apt-get when
# they are missing and this runs as root; otherwise says what to install and
# stops. Builds into .build/fuzz; the working corpus grows in
# .build/fuzz/corpus, so the committed seeds in fuzz/corpus stay small.
# Inputs that crash, leak, time out or run out of memory are written to
# .build/fuzz/artifacts/, and the script exits non-zero.
#
# Reproduce one input:  .build/fuzz/fuzz_engine .build/fuzz/artifacts/crash-...
# Minimize it:          .build/fuzz/fuzz_engine -minimize_crash=1 -runs=20000 \
#                         -exact_artifact_path=min.bin .build/fuzz/artifacts/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-600}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: bash fuzz/run.sh SECONDS" >&2; exit 2 ;;
esac
jobs=${FUZZ_JOBS:-1}

CXX=${FUZZ_CXX:-clang++-14}

# --- toolchain ---------------------------------------------------------------
missing=()
command -v "$CXX" >/dev/null 2>&1 || missing+=(clang-14)
if command -v "$CXX" >/dev/null 2>&1; then
  fuzzer_lib=$("$CXX" -print-resource-dir 2>/dev/null)/lib/linux/libclang_rt.fuzzer-x86_64.a
  [ -f "$fuzzer_lib" ] || missing+=(libclang-rt-14-dev)
else
  missing+=(libclang-rt-14-dev)
fi

[ -f /usr/include/re2/re2.h ] || missing+=(libre2-dev)
[ -f /usr/include/pcre2.h ] || missing+=(libpcre2-dev)

bash tools/install-missing.sh ${missing[@]+"${missing[@]}"}

# --- build -------------------------------------------------------------------
build=.build/fuzz
mkdir -p "$build/corpus" "$build/artifacts"

# Every engine source; the files that need R's headers stay out.
src=src
if [ -n "${FUZZ_REV:-}" ]; then
  src=$build/src-$(git rev-parse --short "$FUZZ_REV")
  rm -rf "$src"; mkdir -p "$src"
  git archive "$FUZZ_REV" src | tar -x -C "$src" --strip-components=1
fi
mapfile -t sources < <(bash tools/engine-sources.sh "$src")

binary=$build/fuzz_engine
# The flags R uses that change behaviour (-O2 -DNDEBUG, C++17), plus the
# sanitizers. float-divide-by-zero is not part of "undefined" in clang.
# fuzz/ubsan.ignorelist leaves out one known, harmless report inside
# rapidjson, so the binary needs no run-time options to replay an input.
flags=(-std=c++17 -O2 -g -DNDEBUG -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined,float-divide-by-zero
       -fno-sanitize-recover=all -fsanitize-ignorelist="$root/fuzz/ubsan.ignorelist")
read -r -a cflags <<< "$(bash tools/engine-sources.sh --cflags)"
flags+=("${cflags[@]}")

# The frozen engine (fuzz/oracle/build.sh): its own shared object, with the
# sanitizers but no coverage, since the fuzzer steers by the current engine.
oracle=$build/libtarnwick_oracle.so
oracle_flags=("${flags[@]/-fsanitize=fuzzer,/-fsanitize=}")
oracle_rebuilt=$(CXX=$CXX bash fuzz/oracle/build.sh "$oracle" "${oracle_flags[@]}")
[ -z "$oracle_rebuilt" ] || rm -f "$build/stamp"  # the target links it

flags+=(-I"$src")
stamp_now=$( (echo "$CXX ${flags[*]}"; cat "${sources[@]}" $(find "$src" -path "$src/vendor" -prune -o -name '*.h' -print | sort) fuzz/fuzz_engine.cpp fuzz/mend_rules.h fuzz/oracle/oracle.h fuzz/ubsan.ignorelist) | cksum)
if [ ! -x "$binary" ] || [ ! -f "$build/stamp" ] || [ "$(cat "$build/stamp")" != "$stamp_now" ]; then
  echo "building $binary from: ${sources[*]}"
  "$CXX" "${flags[@]}" fuzz/fuzz_engine.cpp "${sources[@]}" -o "$binary.tmp" $(bash tools/engine-sources.sh --libs) \
    -L"$build" -ltarnwick_oracle -Wl,-rpath,'$ORIGIN'
  mv "$binary.tmp" "$binary"
  echo "$stamp_now" > "$build/stamp"
fi

[ "$seconds" -gt 0 ] || exit 0

# --- run ---------------------------------------------------------------------
# Leaks are findings; a well-behaved run never exceeds 2 GB or 10 s per input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:handle_abort=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The sanitizers' red zones make the engine's frames several times their size
# at -O2; the depth budget (levels) needs 6 to 8 MB of stack under them.
ulimit -s 16384 2>/dev/null || true

before=$(ls "$build/artifacts" | wc -l)
# One log per run (runs may overlap in one checkout); last-run.log points at it.
log=$build/run-$$.log
ln -sfn "run-$$.log" "$build/last-run.log"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048
      -max_len=4096 -dict=fuzz/schema.dict -print_final_stats=1
      -artifact_prefix="$build/artifacts/")
[ "$jobs" -gt 1 ] && args+=(-fork="$jobs")
# shellcheck disable=SC2206
[ -n "${FUZZ_ARGS:-}" ] && args+=(${FUZZ_ARGS})

echo "fuzzing for ${seconds}s (jobs: $jobs); log in $log"
set +e
"$binary" "${args[@]}" "$build/corpus" fuzz/corpus >"$log" 2>&1
status=$?
set -e
after=$(ls "$build/artifacts" | wc -l)

# Executions: the final statistics of a single process, or the last status
# line of the fork driver.
execs=$( (grep -o 'stat::number_of_executed_units: [0-9]*' "$log" || true) | awk '{s += $2} END {print s + 0}')
if [ "$execs" -eq 0 ]; then
  execs=$( (grep -oE '^#[0-9]+' "$log" || true) | tail -1 | tr -d '#')
  execs=${execs:-0}
fi
printf '%s\t%ss\tjobs=%s\texecs=%s\tstatus=%s\tnew_artifacts=%s\n' \
  "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$seconds" "$jobs" "$execs" "$status" "$((after - before))" >> "$build/runs.tsv"

grep -E '^(==[0-9]+==ERROR|SUMMARY|==tarnwick-fuzz==|.*runtime error:|artifact_prefix|Test unit written)' "$log" | head -40 || true
tail -3 "$log"
echo "executions: $execs"

if [ "$status" -ne 0 ] || [ "$after" -gt "$before" ]; then
  echo "fuzzing found a problem (exit status $status); inputs in $build/artifacts/" >&2
  exit 1
fi
echo "no findings"
