#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need,
# then fetches the JUCE source tree. Does nothing that is already done.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    build-essential cmake pkg-config dpkg-dev ccache
    libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxrender-dev libxcomposite-dev
    zlib1g-dev libpng-dev libjpeg-dev
    libgtest-dev libbenchmark-dev
    fonts-liberation xvfb
    clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing packages (${missing[*]}); run this script as root to install them" >&2
        exit 1
    fi
    echo "setup: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null || { echo "setup: apt-get update failed" >&2; exit 1; }
    apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null \
        || { echo "setup: apt-get install ${missing[*]} failed" >&2; exit 1; }
fi

bash "$root/scripts/fetch-juce.sh"
