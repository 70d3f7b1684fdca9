#!/usr/bin/env bash
# Starts the standalone Lustrine on a private virtual display and saves a screenshot of its window
# to docs/lustrine-standalone.png (or the path given), so anyone can look at the product.
# Builds the standalone application first if needed. Run from anywhere: bash tools/screenshot.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
output=$(realpath -m "${1:-docs/lustrine-standalone.png}")

bash tools/install-deps.sh --tests
command -v import >/dev/null || {
    SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends imagemagick x11-utils >/dev/null
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LUSTRINE_DOCUMENTS_ROOT="$scratch" LUSTRINE_NEWSFEED=off

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target Lustrine_Standalone >/dev/null
app="$root/build/Lustrine_artefacts/Release/Standalone/Lustrine"
mkdir -p "$(dirname "$output")"

tests/editor/with-display.sh bash -c '
    "$1" >/dev/null 2>&1 &
    app=$!
    for _ in $(seq 100); do
        window=$(xwininfo -root -tree 2>/dev/null | awk "/\"Lustrine\"/ { print \$1; exit }")
        [[ -n "$window" ]] && break
        sleep 0.1
    done
    sleep 3  # the first paint and the meters settling
    import -window "$window" "$2"
    kill "$app"
    wait "$app" 2>/dev/null || true
' screenshot "$app" "$output"

echo "Screenshot: $output"
