#!/usr/bin/env bash
# The factory presets in Ardour's preset list: Debian's Ardour 7 without its GUI (ardour7-lua on the
# dummy audio backend) lists the presets of the built LV2 bundle, and the .vstpreset files that the
# install script puts into the VST3 preset folder (~/.vst3/presets/Tessaril/Lustrine) of a scratch
# home. It loads each LV2 preset, and the plug-in's saved state must then hold the .tsp file's name
# and values (presets.lua does the checks). Prints the presets as Ardour lists them.
#
# The VST3 presets are listed, not loaded: in ardour7-lua, Ardour 7.3 blocks inside the
# restartComponent call that JUCE's VST3 controller makes while it takes any state from a
# .vstpreset (one holding the plug-in's own session block blocks the same way). Our own host test
# loads each .vstpreset through JUCE's VST3 hosting instead.
#
# Usage: ardour-presets.sh FOLDER_WITH_LUSTRINE_VST3 FOLDER_WITH_LUSTRINE_LV2 FACTORY_PRESETS_FOLDER
#                          VST3_PRESETS_FOLDER [VST3|LV2]...
set -euo pipefail

vst3_dir=$1
lv2_dir=$2
factory_dir=$(realpath "$3")
vst3_presets=$(realpath "$4")
shift 4
formats=("$@")
(( ${#formats[@]} > 0 )) || formats=(LV2 VST3)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/ardour-support.sh"
ardour_setup lustrine-ardour-presets "$vst3_dir" "$lv2_dir"

names=$(for f in "$factory_dir"/*.tsp; do basename "$f" .tsp; done | sort)
failures=()
for format in "${formats[@]}"; do
    case "$format" in VST3|LV2) ;; *) echo "unknown format $format" >&2; exit 2 ;; esac
    dir="$work/$format"
    ardour_prepare_home "$dir" "$format"
    export LUSTRINE_FACTORY="$factory_dir" LUSTRINE_PRESET_NAMES="$names"
    export LUSTRINE_LOAD_PRESETS=$([[ "$format" == LV2 ]] && echo 1 || echo 0)
    if [[ "$format" == VST3 ]]; then
        # Where tools/install.sh puts the .vstpreset files on Linux.
        bash "$here/../../tools/presets/install-factory-presets.sh" "$vst3_presets" \
            "$HOME/.vst3/presets/Tessaril/Lustrine" vstpreset
        if ! ardour_scan_vst3 "$dir"; then
            failures+=("FAIL VST3: Ardour's VST3 scanner did not index Lustrine.vst3")
            continue
        fi
    fi

    results="$dir/results.txt"
    checked=1
    ardour_run_check 120 "$here/presets.lua" "$results" "$dir/ardour.log" "$format" || checked=0

    echo "Ardour lists these $format presets:"
    sed -n 's/^PRESET /  /p' "$results"
    listed=$(sed -n 's/^PRESET //p' "$results" | grep -vx Default | sort || true)
    if [[ "$listed" != "$names" ]]; then
        failures+=("FAIL $format: Ardour lists [$(paste -sd'|' <<<"$listed")] besides JUCE's Default instead of [$(paste -sd'|' <<<"$names")]")
    fi
    if (( checked )); then
        loaded=$(grep -c '^LOADED ' "$results" || true)
        if [[ "$format" == LV2 && "$loaded" != "$(grep -c . <<<"$names")" ]]; then
            failures+=("FAIL $format: Ardour loaded $loaded of the presets")
        fi
        (( loaded == 0 )) || echo "$format: Ardour loaded $loaded presets, each giving the .tsp file's values"
    fi
done

if (( ${#failures[@]} > 0 )); then
    printf '%s\n' "${failures[@]}" >&2
    exit 1
fi
