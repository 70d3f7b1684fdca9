#!/usr/bin/env bash
# Cross-builds the static libraries that JUCE's image loaders need for the Windows build, from
# Debian's own source packages: libjpeg-turbo and libpng. (zlib comes prebuilt for mingw-w64 in
# Debian's libz-mingw-w64-dev; JUCE's audio codecs are not used by the plug-in.)
#
# usage: tools/windows/build-deps.sh [DEPS_FOLDER]      (default: build-windows-deps)
#
# The libraries and headers land in DEPS_FOLDER/prefix; the Windows build finds them there. A
# prefix that is complete is kept, so a second run returns at once. The sources come from the
# Debian archive the machine already uses (a deb-src entry for it is added when there is none).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
deps=$(realpath -m "${1:-$root/build-windows-deps}")
prefix="$deps/prefix"
toolchain="$root/tools/windows/mingw-w64-x86_64.cmake"
stamp="$prefix/.complete"

if [[ -f "$stamp" ]]; then
    exit 0
fi

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"

# A deb-src line for every Debian archive the machine installs from, so `apt-get source` fetches
# the sources of the very versions the machine runs. Written once, in a file of its own.
ensure_deb_src() {
    if apt-get source --print-uris libpng1.6 >/dev/null 2>&1; then
        return
    fi
    local list=/etc/apt/sources.list.d/lustrine-deb-src.sources
    echo "Adding Debian source entries ($list)"
    local text=""
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        # deb822 format: the same stanzas with Types: deb-src.
        text=$(awk 'BEGIN { RS = ""; ORS = "\n\n" } /Types:[^\n]*deb/ && /debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
            /etc/apt/sources.list.d/debian.sources)
    fi
    if [[ -z "$text" && -f /etc/apt/sources.list ]]; then
        text=$(grep -E '^deb [^#]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' || true)
        list=/etc/apt/sources.list.d/lustrine-deb-src.list
    fi
    if [[ -z "$text" ]]; then
        echo "build-deps.sh: no Debian archive found in the apt sources to take the sources from" >&2
        exit 1
    fi
    printf '%s\n' "$text" | $SUDO tee "$list" >/dev/null
    $SUDO apt-get update -qq
}

ensure_deb_src
mkdir -p "$deps/src" "$prefix"
cd "$deps/src"

fetch() { # package -> prints the unpacked folder
    local package=$1
    local folder
    folder=$(find . -maxdepth 1 -type d -name "${package%%[0-9.]*}*" -print -quit)
    if [[ -z "$folder" ]]; then
        # The newest version the archive still serves (a mirror may hold a security update's
        # binaries and not yet its sources).
        local version fetched=""
        for version in $(apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -V -r -u); do
            if apt-get source --download-only -qq "$package=$version" >/dev/null 2>&1; then
                fetched=$version
                break
            fi
        done
        if [[ -z "$fetched" ]]; then
            echo "build-deps.sh: could not fetch the sources of $package" >&2
            exit 1
        fi
        dpkg-source --no-check -x ./"${package}_${fetched#*:}.dsc" >/dev/null
        folder=$(find . -maxdepth 1 -type d -name "${package%%[0-9.]*}*" -print -quit)
    fi
    realpath "$folder"
}

jobs=${LUSTRINE_JOBS:-2}
# Compiles go through a lock file when LUSTRINE_BUILD_LOCK names one (machines shared by builds).
locked() {
    if [[ -n "${LUSTRINE_BUILD_LOCK:-}" ]]; then flock "$LUSTRINE_BUILD_LOCK" "$@"; else "$@"; fi
}
common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

# libjpeg-turbo: the static library only, without its SIMD assembly (images are decoded once).
jpeg_src=$(fetch libjpeg-turbo)
cmake -S "$jpeg_src" -B "$deps/jpeg" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JPEG8=OFF -DWITH_JAVA=OFF >/dev/null
locked cmake --build "$deps/jpeg" -j"$jobs" --target jpeg-static >/dev/null
mkdir -p "$prefix/lib" "$prefix/include"
install -m 644 "$deps/jpeg/libjpeg.a" "$prefix/lib/libjpeg.a"
install -m 644 "$jpeg_src"/jpeglib.h "$jpeg_src"/jmorecfg.h "$jpeg_src"/jerror.h "$deps/jpeg/jconfig.h" "$prefix/include/"
# JUCE's loader defines JPEG_INTERNALS, so jpeglib.h includes jpegint.h as well.
install -m 644 "$jpeg_src"/jpegint.h "$prefix/include/"
# libjpeg-turbo's Windows jconfig.h defines `boolean` only when windows.h (rpcndr.h) has not
# defined it already. JUCE includes jpeglib.h inside a namespace of its own after windows.h and
# uses that namespace's `boolean`, so the installed header defines it always: the same type as
# rpcndr.h's, which C++ (and C11) accept twice.
sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* always: a namespace including this after windows.h needs its own boolean */|' \
    "$prefix/include/jconfig.h"
grep -q "needs its own boolean" "$prefix/include/jconfig.h" || { echo "build-deps.sh: jconfig.h has no boolean guard to lift" >&2; exit 1; }

# libpng: static, against mingw-w64's zlib.
png_src=$(fetch libpng1.6)
cmake -S "$png_src" -B "$deps/png" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON >/dev/null
locked cmake --build "$deps/png" -j"$jobs" --target png_static >/dev/null
cmake --install "$deps/png" >/dev/null
test -f "$prefix/lib/libpng.a" || cp "$prefix"/lib/libpng16*.a "$prefix/lib/libpng.a"

touch "$stamp"
echo "Windows libraries in $prefix"
