#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QDK_BUILD_DIR:-$root/build}"
jobs="${QDK_JOBS:-$(nproc)}"

bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 \
    || { echo "test: some tests failed in $build" >&2; exit 1; }
