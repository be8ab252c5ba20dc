#!/usr/bin/env bash
# Builds the saved-state fuzzer into build-fuzz/ (clang, libFuzzer, ASan and
# UBSan) and runs it for the given number of seconds (default 60).
# Its working corpus is build-fuzz/corpus, seeded by the fuzzer itself with
# real saved blocks; an input that breaks a rule is kept in build-fuzz/findings/.
# QDK_FUZZ_SEED fixes libFuzzer's random seed (the test command uses 1, so a
# run from a fresh corpus tries the same inputs every time).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ccache hashes paths relative to the tree, so another clone reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
build="${QDK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${QDK_JOBS:-$(nproc)}"
seconds="${1:-60}"

fail() { echo "fuzz: $*" >&2; exit 1; }
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || fail "the run time must be a whole number of seconds, not '$seconds'"

bash "$root/scripts/setup.sh"
command -v clang++-14 >/dev/null || fail "clang++-14 is missing (scripts/setup.sh installs it)"

start=$SECONDS
cmake -S "$root" -B "$build" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g" \
    -DQDK_SANITIZE=fuzzer-no-link,address,undefined \
    -DQDK_BUILD_FUZZ=ON -DQDK_BUILD_TESTS=OFF -DQDK_BUILD_HOST=OFF -DQDK_BUILD_BENCH=OFF \
    >"$build.configure.log" 2>&1 \
    || { tail -n 30 "$build.configure.log" >&2; fail "configuring $build failed (see $build.configure.log)"; }
cmake --build "$build" --parallel "$jobs" --target quorvane_state_fuzzer >"$build.build.log" 2>&1 \
    || { grep -m 20 -E 'error' "$build.build.log" >&2 || true; fail "building $build failed (see $build.build.log)"; }
echo "fuzz: built $build in $((SECONDS - start)) s" >&2

corpus="$build/corpus"
findings="$build/findings"
mkdir -p "$corpus" "$findings"
log="$build/fuzz.log"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if ! "$build/fuzz/quorvane_state_fuzzer" "$corpus" \
        -dict="$root/fuzz/state.dict" -max_total_time="$seconds" -max_len=65536 -seed="${QDK_FUZZ_SEED:-0}" \
        -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$findings/" >"$log" 2>&1; then
    grep -E -m 20 'saved-state fuzzer:|^==[0-9]+==ERROR|runtime error:|SUMMARY|Test unit written' "$log" >&2 || tail -n 30 "$log" >&2
    fail "an input broke the saved-state reader; it is in $findings (see $log)"
fi

runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
echo "fuzz: $runs inputs in $seconds s, no fault ($(ls "$corpus" | wc -l) in the corpus)" >&2
