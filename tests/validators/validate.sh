#!/usr/bin/env bash
# Runs one of the trusted third-party validators on a built plug-in, in a scratch HOME and
# documents folder, with the newsfeed off, and fails when the validator finds a fault.
# Usage: validate.sh pluginval PLUGIN           (VST3 bundle or LV2 bundle folder; editor tests
#                                                included, so run it with a display)
#        validate.sh vst3-validator BUNDLE.vst3  (extended tests; every test must pass)
#        validate.sh lv2lint FOLDER_WITH_BUNDLE URI  (no FAIL; warnings are listed in the README)
# The validators come prebuilt in ../shared/tools/validators (from the project root), or in the
# folder LUSTRINE_VALIDATORS names.
set -euo pipefail
tool=$1
shift

root=$(cd "$(dirname "$0")/../.." && pwd)
validators=${LUSTRINE_VALIDATORS:-$root/../shared/tools/validators}
[[ -x "$validators/$tool" ]] || { echo "$tool not found in $validators" >&2; exit 1; }

# Validators and LV2 paths want absolute, plain paths: a bundle given as ".../x86_64-linux/../.."
# must reach them as ".../Lustrine.vst3".
target=$(realpath -e "$1")
shift
set -- "$target" "$@"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" LUSTRINE_DOCUMENTS_ROOT="$scratch/documents" LUSTRINE_NEWSFEED=off
mkdir -p "$HOME"
log="$scratch/log"

case "$tool" in
    pluginval)
        status=0
        "$validators/pluginval" --strictness-level 10 --timeout-ms 120000 --validate "$1" >"$log" 2>&1 || status=$?
        grep -E "^(Starting tests|All tests completed|SUCCESS|FAILED|!!!)" "$log" || true
        if (( status != 0 )) || ! grep -q "SUCCESS" "$log"; then
            grep -E -B2 -A8 "FAILED|!!!" "$log" | tail -60 >&2 || tail -40 "$log" >&2
            echo "pluginval found faults in $1 (status $status)" >&2
            exit 1
        fi
        ;;
    vst3-validator)
        "$validators/vst3-validator" -e "$1" >"$log" 2>&1 || true
        result=$(grep -E "^Result: " "$log" | tail -1)
        echo "${result:-no result line}"
        if ! [[ "$result" =~ ^Result:\ [0-9]+\ tests\ passed,\ 0\ tests\ failed ]]; then
            grep -E -B3 "\[Failed\]|FAILED" "$log" | tail -60 >&2 || tail -40 "$log" >&2
            echo "the VST3 validator found faults in $1" >&2
            exit 1
        fi
        ;;
    lv2lint)
        status=0
        LV2_PATH="$1:/usr/lib/lv2" "$validators/lv2lint" -M nopack -S all "$2" >"$log" 2>&1 || status=$?
        grep -E "\[(FAIL|WARN)\]" "$log" || true
        if (( status != 0 )) || grep -q "\[FAIL\]" "$log"; then
            grep -E -A4 "\[FAIL\]" "$log" >&2 || tail -40 "$log" >&2
            echo "lv2lint failed $2 (status $status)" >&2
            exit 1
        fi
        ;;
    *)
        echo "unknown validator: $tool" >&2
        exit 2
        ;;
esac
echo "$tool: passed"
