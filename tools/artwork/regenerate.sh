#!/usr/bin/env bash
# Redraws the editor's images and writes them to resources/images:
#   - builds the generator (tools/artwork, as a project of its own) in a scratch folder,
#   - draws every picture in full colour,
#   - reduces the film strips and the background to indexed colour with pngquant (fixed
#     options, no dithering, no metadata, so the same drawing always gives the same file),
#   - copies the wordmark (RGBA) and the logo (SVG) as they are,
#   - writes a contact sheet of the whole panel to tools/artwork/contact-sheet.png.
#
# Needs cmake, a C++ compiler, JUCE (juce-modules-source) and pngquant.
# Environment: LUSTRINE_ARTWORK_BUILD_DIR (default: $TMPDIR or /tmp, /lustrine-artwork-build),
#              LUSTRINE_ARTWORK_JOBS (default 1).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${LUSTRINE_ARTWORK_BUILD_DIR:-${TMPDIR:-/tmp}/lustrine-artwork-build}"
jobs="${LUSTRINE_ARTWORK_JOBS:-1}"

if ! command -v pngquant >/dev/null; then
    echo "regenerate.sh: pngquant is needed (apt-get install pngquant)" >&2
    exit 1
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target lustrine-artwork

raw="$build/raw"
rm -rf "$raw"
mkdir -p "$raw"
"$build/lustrine-artwork_artefacts/Release/lustrine-artwork" \
    --fonts "$repo/resources/fonts" --out "$raw" --contact-sheet "$raw/contact-sheet.png"

quantise() {
    pngquant --force --speed 1 --nofs --strip --output "$2" 256 -- "$1"
}

images="$repo/resources/images"
mkdir -p "$images"

for name in backgroundImage knobLargeStrip knobSmallStrip ledLevelStrip ledReductionStrip; do
    quantise "$raw/$name.png" "$images/$name.png"
done

cp "$raw/makerWordmark.png" "$raw/logo.svg" "$images/"
quantise "$raw/contact-sheet.png" "$here/contact-sheet.png"

echo "regenerated resources/images; contact sheet: tools/artwork/contact-sheet.png"
