#!/usr/bin/env bash
# Fetches the JUCE 8.0.6 source tree with apt's own source download, through a
# private apt configuration so the machine's apt set-up stays untouched.
set -euo pipefail

JUCE_VERSION="8.0.6+ds-2"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="${QDK_DEPS_DIR:-$root/.deps}"
tree="$deps/juce"

if [ -f "$tree/CMakeLists.txt" ] && [ -f "$tree/.qdk-version" ] \
   && [ "$(cat "$tree/.qdk-version")" = "$JUCE_VERSION" ]; then
    exit 0
fi

fail() { echo "fetch-juce: $*" >&2; exit 1; }

command -v apt-get >/dev/null || fail "apt-get is needed to fetch the JUCE source package"
command -v dpkg-source >/dev/null || fail "dpkg-source (package dpkg-dev) is needed to unpack JUCE"

# The archive address comes from the machine's own apt sources, never from this repo.
archive=""
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    archive=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")
    [ -n "$archive" ] && break
done
if [ -z "$archive" ] && [ -f /etc/apt/sources.list ]; then
    archive=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list)
fi
[ -n "$archive" ] || fail "no Debian archive address found in the apt configuration"

aptdir="$deps/apt"
mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$aptdir/sources.list.d"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
signed=""
[ -f "$keyring" ] && signed="[signed-by=$keyring] "
echo "deb-src ${signed}$archive trixie main" > "$aptdir/sources.list"
: > "$aptdir/status"

aptopts=(
    -o "Dir::Etc::SourceList=$aptdir/sources.list"
    -o "Dir::Etc::SourceParts=$aptdir/sources.list.d"
    -o "Dir::State=$aptdir"
    -o "Dir::State::Lists=$aptdir/lists"
    -o "Dir::State::status=$aptdir/status"
    -o "Dir::Cache=$aptdir/cache"
    -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=root"
)

echo "fetch-juce: fetching JUCE $JUCE_VERSION source package" >&2
apt-get "${aptopts[@]}" -q update >"$aptdir/update.log" 2>&1 \
    || fail "the Debian archive could not be reached (see $aptdir/update.log)"

work="$deps/juce-src"
rm -rf "$work" && mkdir -p "$work"
( cd "$work" && apt-get "${aptopts[@]}" -q source "juce=$JUCE_VERSION" ) >"$aptdir/source.log" 2>&1 \
    || fail "apt-get source juce=$JUCE_VERSION failed (see $aptdir/source.log)"

unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'juce-*' | head -n 1)
[ -n "$unpacked" ] && [ -f "$unpacked/CMakeLists.txt" ] || fail "the JUCE source package did not unpack"

rm -rf "$tree"
mv "$unpacked" "$tree"
echo "$JUCE_VERSION" > "$tree/.qdk-version"
rm -rf "$work"
echo "fetch-juce: JUCE $JUCE_VERSION is in $tree" >&2
