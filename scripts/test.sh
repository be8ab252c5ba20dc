#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QDK_BUILD_DIR:-$root/build}"
jobs="${QDK_JOBS:-$(nproc)}"

bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 | tee "$build/ctest.log" \
    || { echo "test: some tests failed in $build" >&2; exit 1; }
total=$(grep -o 'tests failed out of [0-9]*' "$build/ctest.log" | grep -o '[0-9]*$')

# Then the test suite under AddressSanitizer+UBSan and ThreadSanitizer, and a
# minute of fuzzing the saved-state reader (QDK_SKIP_SANITIZERS=1 leaves them out).
if [ "${QDK_SKIP_SANITIZERS:-0}" != 1 ]; then
    bash "$root/scripts/test-sanitizers.sh"
    QDK_FUZZ_SEED=1 bash "$root/scripts/fuzz.sh" 60
fi

echo "tests: ${total:-0} passed, 0 failed"
