#!/usr/bin/env bash
# Renders the built-in demo through every factory preset and prints, as a Markdown table, what
# each one does to it: integrated loudness and true peak (the renderer's EBU R128 report), and
# the level change of each frequency band against the input (sox, RMS of the band-limited signal).
#   bash tools/presets/measure-factory-presets.sh [RENDERER] [PRESET_FOLDER]
# Needs sox (installed by tools/install-deps.sh --tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
render=$(realpath "${1:-$root/build/tools/render/lustrine-render}")
presets=$(realpath "${2:-$root/resources/presets/Factory}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The renders keep their settings in the scratch folder and never see the user's own presets.
export LUSTRINE_DOCUMENTS_ROOT="$work/documents" LUSTRINE_NEWSFEED=off
cd "$work"

# Bands as sox sinc filter arguments: low, mid, high, and two details of interest to exciters.
bands=(-250 250-4000 4000 1000-4000 10000)
header="| Preset | LUFS | dBTP | low <250 Hz | mid 250 Hz-4 kHz | high >4 kHz | 1-4 kHz | >10 kHz |"

band_rms() { # FILE SINC-ARGS -> RMS level in dB of the band
    sox "$1" -n sinc "$2" stats 2>&1 | awk '/^RMS lev dB/ { print $4 }'
}

report_figure() { # JSON SIDE KEY -> the input's (SIDE 1) or output's (SIDE 2) figure, two decimals
    awk -v side="$2" -v key="\"$3\":" '$1 == key && ++seen == side { gsub (/,/, "", $2); printf "%+.2f", $2 }' "$1"
}

# The input, measured from a render that only lowers it by 6.02 dB: sox reads samples above full
# scale clipped, and the demo peaks above it. A preset's output that goes above is flagged.
"$render" -q -o input.wav --report input.json --set DGAIN=-6.0206 --set OGAIN=0
declare -a reference
for i in "${!bands[@]}"; do
    reference[$i]=$(awk -v level="$(band_rms input.wav "${bands[$i]}")" 'BEGIN { print level + 6.0206 }')
done

echo "$header"
echo "|---|---|---|---|---|---|---|---|"
echo "| (input) | $(report_figure input.json 1 integratedLufs) | $(report_figure input.json 1 truePeakDbtp) | | | | | |"

for preset in "$presets"/*.tsp; do
    name=$(basename "$preset" .tsp)
    "$render" -q -o out.wav --report out.json --preset "$preset"
    if awk '/"samplePeakDbfs"/ && ++seen == 2 { exit ! ($2 + 0 > 0) }' out.json; then
        echo "$name: the output goes above full scale; its band levels are measured clipped" >&2
    fi
    row="| $name | $(report_figure out.json 2 integratedLufs) | $(report_figure out.json 2 truePeakDbtp) |"
    for i in "${!bands[@]}"; do
        row+=" $(awk -v out="$(band_rms out.wav "${bands[$i]}")" -v ref="${reference[$i]}" 'BEGIN { printf "%+.1f", out - ref }') |"
    done
    echo "$row"
done
