#!/usr/bin/env bash
# Builds the plug-ins and runs the main job: the host layer loads the built
# VST3, describes it as a host sees it, and renders the built-in demo through it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QDK_BUILD_DIR:-$root/build}"

bash "$root/scripts/build.sh"
"$build/host/quorvane-host" describe
echo
"$build/host/quorvane-host" render --out "$build/demo-render.wav" --out-channels 2 --tail 4 >/dev/null \
    || { echo "run: rendering the demo failed" >&2; exit 1; }
echo "run: the demo rendered through the VST3 is in $build/demo-render.wav"
