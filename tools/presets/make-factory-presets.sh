#!/usr/bin/env bash
# Writes every factory preset from its recipe below, through the renderer's --save-preset: the
# files are made by the plug-in's own preset code, and a changed recipe is one line here.
#   bash tools/presets/make-factory-presets.sh [RENDERER] [OUTPUT_FOLDER]
# Values are in the units the parameters display; anything not named stays at its default.
# tools/presets/measure-factory-presets.sh shows what each preset does to the demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
render=$(realpath "${1:-$root/build/tools/render/lustrine-render}")
out=$(realpath -m "${2:-$root/resources/presets/Factory}")
mkdir -p "$out"

# A scratch settings folder, so that no "00 - INIT" of the user's leaks into the recipes.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LUSTRINE_DOCUMENTS_ROOT="$scratch" LUSTRINE_NEWSFEED=off

preset() { # NAME --set ID=VALUE ...
    local name=$1
    shift
    "$render" --quiet --save-preset "$out/$name.tsp" "$@"
}

# Tone presets (01 to 05) lower Output until the demo keeps its integrated loudness, within
# 0.5 LU, and its true peak at or below 0 dBTP: switching between them and "00 - INIT" compares
# tone, not level. A band Gain just above 0 dB already adds its harmonics at full strength, so the
# gentle ones stay within a dB or two of 0.

# Every parameter at its default; the plug-in loads it when it starts.
preset "00 - INIT"

# Harmonics of everything above 12 kHz: openness without harder presence.
preset "01 - Gentle Air" --set HFREQ=12000 --set HGAIN=0.5 --set OGAIN=-0.45

# Harmonics of the fundamentals around 60 Hz, which small speakers cannot play but hear through.
preset "02 - Bass Weight" --set LFREQ=60 --set LGAIN=1.5 --set OGAIN=-2.7

# The 3 kHz intelligibility region first, a little 5 kHz edge, nothing above.
preset "03 - Vocal Presence" --set HMFREQ=3000 --set HMGAIN=1 --set PFREQ=5000 --set PGAIN=0.5 --set OGAIN=-0.4

# Kick weight at 50 Hz, snare and stick attack at 2 and 3.5 kHz.
preset "04 - Drum Crack" --set LFREQ=50 --set LGAIN=1.5 --set MFREQ=2000 --set MGAIN=2 \
    --set HMFREQ=3500 --set HMGAIN=3 --set OGAIN=-2.5

# Drive rounds the peaks, low and low-mid harmonics thicken; the top ends up a little darker.
preset "05 - Tape Warmth" --set LFREQ=100 --set LGAIN=0.5 --set LMFREQ=300 --set LMGAIN=1 \
    --set DRIVE=30 --set OGAIN=-4.4

# Half a heavily driven and pushed copy under the untouched signal, whose transients stay.
preset "06 - Parallel Punch" --set DRIVE=40 --set PUSH=35 --set BLEND=50 --set OGAIN=-4

# A touch of presence and top with light saturation and limiting, for a mix bus.
preset "07 - Mix Bus Sheen" --set PFREQ=5500 --set PGAIN=0.2 --set HFREQ=9000 --set HGAIN=0.2 \
    --set DRIVE=10 --set PUSH=5 --set OGAIN=-2

# Gentle density under a -2 dB ceiling, which keeps the true peak below -1 dBTP also without HQ.
preset "08 - Broadcast Safe" --set DRIVE=10 --set PUSH=10 --set OGAIN=-2

# About +4 LU on the demo, shared between Drive and Push so that neither distorts audibly; the -1 dB
# ceiling leaves room for the peaks between the samples.
preset "09 - Loud Master" --set DRIVE=20 --set PUSH=15 --set OGAIN=-1
