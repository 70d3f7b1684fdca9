#!/usr/bin/env bash
# Loads the built LV2 bundle in Debian's jalv, a third-party LV2 host, on a JACK server with the
# dummy backend, feeds it a sine and records what it plays.
# Usage: jalv-test.sh FOLDER_WITH_LUSTRINE_LV2 PLUGIN_URI
set -euo pipefail
bundle_dir=$1
uri=$2

source "$(dirname "$0")/host-run-support.sh"
start_host_run "$bundle_dir" lustrine-test

jalv -i -n lustrine "$uri" >"$work/jalv.log" 2>&1 &
pids+=($!)

ports=""
for _ in $(seq 1 100); do
    ports=$(jack_lsp lustrine 2>/dev/null || true)
    [[ $(grep -c . <<<"$ports") -ge 4 ]] && break
    sleep 0.1
done
inputs=$(jack_lsp -p lustrine | paste - - | awk '/input/ {print $1}')
outputs=$(jack_lsp -p lustrine | paste - - | awk '/output/ && !/midi|control/ {print $1}')
if [[ -z "$inputs" || -z "$outputs" ]]; then
    echo "jalv did not show the plug-in's audio ports" >&2
    cat "$work/jalv.log" >&2
    exit 1
fi

jack_simple_client >"$work/sine.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do jack_lsp jack_simple_client:output1 >/dev/null 2>&1 && break; sleep 0.1; done

set -- $inputs
jack_connect jack_simple_client:output1 "$1"
jack_connect jack_simple_client:output2 "${2:-$1}"

set -- $outputs
jack_rec -f "$work/out.wav" -d 2 "$@" >/dev/null 2>&1

rms=$(sox "$work/out.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
echo "jalv ran Lustrine: output RMS $rms"
awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || { echo "the output is silent" >&2; exit 1; }
