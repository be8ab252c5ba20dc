#!/usr/bin/env bash
# Configures and builds the project into build/ (or $QDK_BUILD_DIR).
# Extra arguments go to CMake's configure step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ccache hashes paths relative to the tree, so another clone reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
build="${QDK_BUILD_DIR:-$root/build}"
jobs="${QDK_JOBS:-$(nproc)}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${QDK_BUILD_TYPE:-Release}" "$@" >"$build.configure.log" 2>&1 \
    || { tail -n 30 "$build.configure.log" >&2; echo "build: configuring $build failed (see $build.configure.log)" >&2; exit 1; }
cmake --build "$build" --parallel "$jobs" ${QDK_TARGETS:+--target $QDK_TARGETS} \
    || { echo "build: building $build failed" >&2; exit 1; }
