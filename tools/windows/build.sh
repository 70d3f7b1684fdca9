#!/usr/bin/env bash
# Builds Lustrine for 64-bit Windows on Debian, with Debian's mingw-w64: the VST3 bundle, the
# standalone application, and the programs the Wine tests run (tests/windows/run-tests.sh).
#
# usage: bash tools/windows/build.sh
#
# Missing Debian packages are installed first (tools/install-deps.sh --windows), then libjpeg and
# libpng are cross-built from Debian's sources into build-windows-deps/ (once), and the project is
# configured and built in build-windows/. The bundle lands in
#   build-windows/Lustrine_artefacts/Release/VST3/Lustrine.vst3
# and the application in build-windows/Lustrine_artefacts/Release/Standalone/Lustrine.exe.
# When LUSTRINE_BUILD_LOCK names a file, every compile waits for a lock on it (shared machines).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build="$root/build-windows"
deps="$root/build-windows-deps"

locked() {
    if [[ -n "${LUSTRINE_BUILD_LOCK:-}" ]]; then flock "$LUSTRINE_BUILD_LOCK" "$@"; else "$@"; fi
}
seconds() { date +%s; }

start=$(seconds)
bash tools/install-deps.sh --windows
bash tools/windows/build-deps.sh "$deps"
deps_done=$(seconds)

# JUCE's CMake configuration and its modules are the build machine's (juce-modules-source), outside
# the cross root; cmake/PatchedJuce.cmake patches them into build-windows/ as for the Linux build.
juce_config=$(ls /usr/lib/*/cmake/JUCE-7.0.5/JUCEConfig.cmake /usr/lib/cmake/JUCE-7.0.5/JUCEConfig.cmake 2>/dev/null | head -1 || true)
[[ -n "$juce_config" ]] || { echo "Debian's JUCE 7.0.5 is not installed (juce-modules-source)" >&2; exit 1; }

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DLUSTRINE_BUILD_TESTS=ON \
    -DLUSTRINE_WINDOWS_DEPS="$deps/prefix" -DLUSTRINE_SYSTEM_JUCE_CONFIG="$juce_config" >/dev/null
locked cmake --build "$build" -j"${LUSTRINE_JOBS:-2}" \
    --target Lustrine_VST3 Lustrine_Standalone lustrine-cross-host lustrine-shaper-math-check
end=$(seconds)

artefacts="$build/Lustrine_artefacts/Release"
echo "Windows build ready ($((end - start)) s; cross-built libraries $((deps_done - start)) s):"
echo "  VST3 bundle: $artefacts/VST3/Lustrine.vst3"
echo "  standalone:  $artefacts/Standalone/Lustrine.exe"
