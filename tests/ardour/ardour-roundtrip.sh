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

vst3_dir=$(realpath "$1")
lv2_dir=$(realpath "$2")
shift 2
formats=("$@")
(( ${#formats[@]} > 0 )) || formats=(VST3 LV2)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

ardour_lua=$(command -v ardour7-lua || true)
[[ -n "$ardour_lua" ]] || { echo "ardour7-lua is not installed (Debian package ardour)" >&2; exit 1; }
ardour_lib=""
for dir in /usr/lib/ardour7 /usr/lib/*/ardour7; do
    [[ -x "$dir/ardour-vst3-scanner" ]] && { ardour_lib=$dir; break; }
done
[[ -n "$ardour_lib" ]] || { echo "Ardour's ardour-vst3-scanner was not found" >&2; exit 1; }

[[ -d "$vst3_dir/Lustrine.vst3" ]] || { echo "no Lustrine.vst3 in $vst3_dir" >&2; exit 1; }
[[ -d "$lv2_dir/Lustrine.lv2" ]] || { echo "no Lustrine.lv2 in $lv2_dir" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lustrine-ardour.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

# Ardour runs without a network where this machine lets us make a namespace for it.
isolate=()
if unshare -n true 2>/dev/null; then
    isolate=(unshare -n)
else
    echo "note: unshare -n is not permitted here; Ardour runs in this machine's network namespace"
fi

# Every Ardour process is bounded in time (a round takes a few seconds); timeout takes its whole
# process group down.
run_bounded() {
    timeout -k 5 60 ${isolate[@]+"${isolate[@]}"} "$@"
}

failures=()
for format in "${formats[@]}"; do
    case "$format" in VST3|LV2) ;; *) echo "unknown format $format" >&2; exit 2 ;; esac
    dir="$work/$format"
    failures_before=${#failures[@]}
    mkdir -p "$dir/home/.config/ardour7" "$dir/documents"

    # Ardour with a home of its own, that sees only the build's bundles, and whose release build
    # shows its dummy audio backend.
    export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache" \
           XDG_DATA_HOME="$dir/home/.local/share"
    export LUSTRINE_NEWSFEED=off LUSTRINE_DOCUMENTS_ROOT="$dir/documents"
    export VST3_PATH="$vst3_dir" LV2_PATH="$lv2_dir"
    export LUSTRINE_FORMAT="$format" LUSTRINE_SESSION="$dir/session" LUSTRINE_BUNDLE_DIRS="$vst3_dir:$lv2_dir"
    cat >"$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
EOF

    # Ardour lists a VST3 only once its own scanner has indexed the bundle in its cache.
    if [[ "$format" == VST3 ]]; then
        if ! LD_LIBRARY_PATH="$ardour_lib" run_bounded "$ardour_lib/ardour-vst3-scanner" -q -f \
                "$vst3_dir/Lustrine.vst3" >"$dir/scanner.log" 2>&1 \
            || ! compgen -G "$XDG_CACHE_HOME/ardour7/vst/*.v3i" >/dev/null; then
            failures+=("FAIL VST3: Ardour's VST3 scanner did not index Lustrine.vst3")
            cat "$dir/scanner.log" >&2
            continue
        fi
    fi

    for round in 1 2 3; do
        results="$dir/round$round.txt"
        : >"$results"
        status=0
        LUSTRINE_ROUND=$round LUSTRINE_RESULTS="$results" \
            run_bounded "$ardour_lua" "$here/roundtrip.lua" >"$dir/round$round.log" 2>&1 || status=$?

        mapfile -t round_failures < <(grep '^FAIL' "$results" || true)
        failures+=(${round_failures[@]+"${round_failures[@]}"})
        if ! grep -qx done "$results"; then
            # The round did not get through its save and checks: the later rounds would only
            # reopen what is not there.
            if (( ${#round_failures[@]} == 0 )); then
                failures+=("FAIL $format, round $round: Ardour stopped with status $status before the session was saved and checked")
            fi
            echo "--- Ardour's output, $format round $round:" >&2
            tail -n 30 "$dir/round$round.log" >&2
            break
        fi
        # Ardour 7.3 now and then crashes while it takes a session down at exit. By then the round
        # has saved the session and checked what it saved, which is what this test is about, so
        # the exit status counts for nothing once "done" is written.
        if (( status != 0 )); then
            echo "note: Ardour exited with status $status after $format round $round had saved and checked the session"
        fi
    done
    if (( ${#failures[@]} == failures_before )); then
        echo "$format: every control and the saved state kept their values through three rounds"
    fi
done

if (( ${#failures[@]} > 0 )); then
    printf '%s\n' "${failures[@]}" >&2
    exit 1
fi
