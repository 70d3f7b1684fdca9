#!/usr/bin/env bash
# Builds and runs every test: unit and DSP tests, the renderer, our own VST3/LV2 host against the
# built binaries, jalv, the standalone application and Ardour as real hosts, the third-party
# validators, the Windows build under Wine, and a ThreadSanitizer build of the core tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/install-deps.sh --tests

# Building the LV2 bundle loads the plug-in to describe it, and every test that loads it keeps its
# settings and presets in a scratch folder instead of the machine's shared documents folder, and
# starts no newsfeed (the newsfeed tests fetch only from servers of their own on 127.0.0.1).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LUSTRINE_DOCUMENTS_ROOT="$scratch" LUSTRINE_NEWSFEED=off

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLUSTRINE_BUILD_TESTS=ON
cmake --build build -j2
(cd build && ctest --output-on-failure -j2 --timeout 600)

# The Windows build (mingw-w64) and its tests under Wine, against the Linux build above.
bash tools/windows/build.sh
bash tests/windows/run-tests.sh build build-windows

# The thread-safety proof: core and DSP tests, including concurrent automation, under TSan.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUSTRINE_BUILD_TESTS=ON -DLUSTRINE_TSAN=ON
cmake --build build-tsan -j2 --target lustrine-tests
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -L core --timeout 900)
