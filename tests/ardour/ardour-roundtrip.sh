#!/usr/bin/env bash
# Saves and reopens an Ardour session holding Lustrine, in Debian's Ardour 7 without its GUI
# (ardour7-lua on the dummy audio backend), once with the VST3 and once with the LV2 build:
#   round 1  new session, a track with Lustrine, every parameter set to a value of its own, saved
#   round 2  reopened, every control read, saved again
#   round 3  reopened again, every control read, saved again
# Each round checks Ardour's controls (VST3; LV2 parameters are properties that Ardour does not
# keep) and the plug-in's own state block in the files just saved against the values set in
# round 1 (roundtrip.lua holds them and does the checks). Each difference is one line naming the
# format, the round and the parameter.
#
# Usage: ardour-roundtrip.sh FOLDER_WITH_LUSTRINE_VST3 FOLDER_WITH_LUSTRINE_LV2 [VST3|LV2]...
set -euo pipefail

vst3_dir=$1
lv2_dir=$2
shift 2
formats=("$@")
(( ${#formats[@]} > 0 )) || formats=(VST3 LV2)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/ardour-support.sh"
ardour_setup lustrine-ardour "$vst3_dir" "$lv2_dir"

failures=()
for format in "${formats[@]}"; do
    case "$format" in VST3|LV2) ;; *) echo "unknown format $format" >&2; exit 2 ;; esac
    dir="$work/$format"
    failures_before=${#failures[@]}
    ardour_prepare_home "$dir" "$format"
    if [[ "$format" == VST3 ]] && ! ardour_scan_vst3 "$dir"; then
        failures+=("FAIL VST3: Ardour's VST3 scanner did not index Lustrine.vst3")
        continue
    fi

    # A round that did not get through its save and checks ends the format: the later rounds
    # would only reopen what is not there. A round takes a few seconds.
    for round in 1 2 3; do
        LUSTRINE_ROUND=$round ardour_run_check 60 "$here/roundtrip.lua" "$dir/round$round.txt" \
            "$dir/round$round.log" "$format, round $round" || break
    done
    if (( ${#failures[@]} == failures_before )); then
        echo "$format: every control and the saved state kept their values through three rounds"
    fi
done

if (( ${#failures[@]} > 0 )); then
    printf '%s\n' "${failures[@]}" >&2
    exit 1
fi
