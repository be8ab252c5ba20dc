#!/usr/bin/env bash
# Builds the test suite with sanitizers and runs it:
#   build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer, every test;
#   build-tsan/  ThreadSanitizer, the tests that use threads.
# Usage: scripts/test-sanitizers.sh [asan|tsan|all]   (default all)
# The builds use -O1 without NDEBUG, so JUCE's assertions and its leak
# detector are compiled in; a leak it reports fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${QDK_JOBS:-$(nproc)}"
stages="${1:-all}"
supp="$root/scripts/sanitizers"

# The tests whose threads TSan watches: host threads, the message thread and
# the audio thread meeting in one processor.
tsan_filter="${QDK_TSAN_FILTER:-Thread*.*}"

case "$stages" in
    asan|tsan) ;;
    all) stages="asan tsan" ;;
    *) echo "test-sanitizers: unknown stage '$stages' (asan, tsan or all)" >&2; exit 2 ;;
esac

bash "$root/scripts/setup.sh"

build_tests() # folder sanitizers
{
    local build="$1" sanitize="$2" start=$SECONDS
    cmake -S "$root" -B "$build" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g" \
        -DQDK_SANITIZE="$sanitize" -DQDK_BUILD_HOST=OFF -DQDK_BUILD_BENCH=OFF \
        >"$build.configure.log" 2>&1 \
        || { tail -n 30 "$build.configure.log" >&2; echo "test-sanitizers: configuring $build failed (see $build.configure.log)" >&2; exit 1; }
    cmake --build "$build" --parallel "$jobs" --target quorvane_tests >"$build.build.log" 2>&1 \
        || { grep -m 20 -E 'error|Error' "$build.build.log" >&2 || true; echo "test-sanitizers: building $build failed (see $build.build.log)" >&2; exit 1; }
    echo "test-sanitizers: built $build in $((SECONDS - start)) s" >&2
}

run_tests() # folder what [gtest filter]
{
    local build="$1" what="$2" filter="${3:-*}" log="$1/sanitizer-run.log" start=$SECONDS
    # A display, where there is none, for the tests that open editors.
    local runner=()
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
    fi
    if ! "${runner[@]}" "$build/tests/quorvane_tests" --gtest_filter="$filter" >"$log" 2>&1; then
        grep -E -A 12 '^==[0-9]+==ERROR|runtime error:|WARNING: ThreadSanitizer|\[  FAILED  \]' "$log" | head -n 60 >&2 || tail -n 40 "$log" >&2
        echo "test-sanitizers: $what found a fault or a test failed (see $log)" >&2
        exit 1
    fi
    if grep -q 'Leaked objects detected' "$log"; then
        grep 'Leaked objects detected' "$log" | sort | uniq -c >&2
        echo "test-sanitizers: JUCE's leak detector reported leaked objects under $what (see $log)" >&2
        exit 1
    fi
    grep -q '\[  PASSED  \]' "$log" \
        || { echo "test-sanitizers: $what ran no test (filter '$filter', see $log)" >&2; exit 1; }
    echo "test-sanitizers: $what: $(grep -m 1 -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$log") in $((SECONDS - start)) s" >&2
}

for stage in $stages; do
    case "$stage" in
        asan)
            build_tests "$root/build-asan" address,undefined
            ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1" \
            LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
                run_tests "$root/build-asan" "AddressSanitizer+UBSan"
            ;;
        tsan)
            build_tests "$root/build-tsan" thread
            TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
                run_tests "$root/build-tsan" "ThreadSanitizer" "$tsan_filter"
            ;;
    esac
done
