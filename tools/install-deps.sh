#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --tests, testing) Lustrine needs.
# Packages already present are not fetched again, so a prepared machine starts at once.
set -euo pipefail

# patch applies our fixes (patches/juce/) to the build's copy of JUCE; the standalone application
# compiles JUCE's JACK support against libjack-jackd2-dev's headers.
packages=(build-essential cmake pkg-config ccache juce-modules-source patch libebur128-dev libjack-jackd2-dev)
for option in "$@"; do
    case "$option" in
        --tests)
            # lv2-dev's lv2_validate needs sordi's sord_validate to check the LV2 bundle's metadata.
            # lv2lint (prebuilt beside the project) needs lilv and libelf.
            packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils openbox jalv jackd2 sox lv2-dev sordi ardour xdotool imagemagick python3 liblilv-0-0 libelf1)
            ;;
        --windows)
            # The Windows build (tools/windows/build.sh): mingw-w64 with POSIX threads, its zlib,
            # dpkg-dev to unpack Debian's libjpeg-turbo and libpng sources for cross-building, and
            # for the tests under Wine (tests/windows/run-tests.sh) Wine, a virtual display with a
            # window manager, ImageMagick for the screenshot and sox for the audio fixture.
            packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev wine64 wine xvfb xauth x11-utils openbox imagemagick sox)
            ;;
        *)
            echo "usage: install-deps.sh [--tests] [--windows]" >&2
            exit 2
            ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if (( ${#missing[@]} > 0 )); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
