#!/usr/bin/env bash
# Builds the test suite with sanitizers and runs it:
#   build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer, every test;
#   build-tsan/  ThreadSanitizer, the tests that use threads;
#   asan-host    (not in "all": it builds the host layer and the plug-in
#                bundles with ASan too, which costs CI more than it has)
#                the host tests, which load the built bundles, in build-asan/.
# Usage: scripts/test-sanitizers.sh [asan|tsan|asan-host|all]   (default all)
# Both are Debug builds, so JUCE's assertions and its leak detector are
# compiled in; a leak it reports fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ccache hashes paths relative to the tree, so another clone reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
jobs="${QDK_JOBS:-$(nproc)}"
stages="${1:-all}"
supp="$root/scripts/sanitizers"

# The tests whose threads TSan watches: host threads, the message thread and
# the audio thread meeting in one processor, and the editor's delay-mode
# updates posted from a host thread.
tsan_filter="${QDK_TSAN_FILTER:-ThreadedHost.*:EditorDelayMode.*}"

case "$stages" in
    asan|tsan|asan-host) ;;
    all) stages="asan tsan" ;;
    *) echo "test-sanitizers: unknown stage '$stages' (asan, tsan, asan-host or all)" >&2; exit 2 ;;
esac

bash "$root/scripts/setup.sh"

build_tests() # folder sanitizers [target]
{
    local build="$1" sanitize="$2" target="${3:-quorvane_tests}" start=$SECONDS
    local host=OFF
    [ "$target" = quorvane_tests ] || host=ON
    cmake -S "$root" -B "$build" \
        -DCMAKE_BUILD_TYPE=Debug \
        -DQDK_SANITIZE="$sanitize" -DQDK_BUILD_HOST="$host" -DQDK_BUILD_BENCH=OFF \
        >"$build.configure.log" 2>&1 \
        || { tail -n 30 "$build.configure.log" >&2; echo "test-sanitizers: configuring $build failed (see $build.configure.log)" >&2; exit 1; }
    # The LV2 build runs a helper that loads the plug-in; its leaks are not the point here.
    ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --parallel "$jobs" --target "$target" >"$build.build.log" 2>&1 \
        || { grep -m 20 -E 'error|Error' "$build.build.log" >&2 || true; echo "test-sanitizers: building $build failed (see $build.build.log)" >&2; exit 1; }
    echo "test-sanitizers: built $build in $((SECONDS - start)) s" >&2
}

run_tests() # folder what [gtest filter] [test program] [check JUCE's leak detector: 1 or 0]
{
    local build="$1" what="$2" filter="${3:-*}" program="${4:-tests/quorvane_tests}" juce_leaks="${5:-1}" start=$SECONDS
    local log="$build/sanitizer-run-$(basename "$program").log"
    if ! "$build/$program" --gtest_filter="$filter" >"$log" 2>&1; then
        grep -E -A 12 '^==[0-9]+==ERROR|runtime error:|WARNING: ThreadSanitizer|\[  FAILED  \]' "$log" | head -n 60 >&2 || tail -n 40 "$log" >&2
        echo "test-sanitizers: $what found a fault or a test failed (see $log)" >&2
        exit 1
    fi
    if [ "$juce_leaks" = 1 ] && grep -q 'Leaked objects detected' "$log"; then
        grep 'Leaked objects detected' "$log" | sort | uniq -c >&2
        echo "test-sanitizers: JUCE's leak detector reported leaked objects under $what (see $log)" >&2
        exit 1
    fi
    if grep -q 'JUCE Assertion failure' "$log"; then
        echo "test-sanitizers: note: JUCE assertions under $what: $(grep -o 'JUCE Assertion failure in [^ ]*' "$log" | sort | uniq -c | tr -s ' ' | paste -sd ',')" >&2
    fi
    grep -q '\[  PASSED  \]' "$log" \
        || { echo "test-sanitizers: $what ran no test (filter '$filter', see $log)" >&2; exit 1; }
    echo "test-sanitizers: $what: $(grep -m 1 -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$log") in $((SECONDS - start)) s" >&2
}

# The host tests that run the tool itself check its exact output, which a
# Debug build of JUCE prefixes with its version. JUCE's leak detector in the
# host program counts the host layer's static channel sets, which outlive it;
# LeakSanitizer is what speaks for the plug-in there.
host_filter="${QDK_ASAN_HOST_FILTER:--DescribeCommand.*:RenderCommand.*}"

for stage in $stages; do
    case "$stage" in
        asan)
            build_tests "$root/build-asan" address,undefined
            ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1" \
            LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
                run_tests "$root/build-asan" "AddressSanitizer+UBSan"
            ;;
        asan-host)
            build_tests "$root/build-asan" address,undefined quorvane_host_tests
            ASAN_OPTIONS="detect_leaks=1:halt_on_error=1" \
            LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
                run_tests "$root/build-asan" "AddressSanitizer+UBSan on the bundles" "$host_filter" host/quorvane_host_tests 0
            ;;
        tsan)
            build_tests "$root/build-tsan" thread
            TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
                run_tests "$root/build-tsan" "ThreadSanitizer" "$tsan_filter"
            ;;
    esac
done
