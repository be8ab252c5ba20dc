#!/usr/bin/env bash
# Builds the plug-ins and runs the main job: the host layer loads the built
# VST3 and describes it as a host sees it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QDK_BUILD_DIR:-$root/build}"

bash "$root/scripts/build.sh"
"$build/host/quorvane-host" describe
