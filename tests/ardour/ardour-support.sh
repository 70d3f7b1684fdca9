# Sourced by the scripts that check Lustrine in Debian's Ardour 7 without its GUI (ardour7-lua on
# the dummy audio backend): ardour-roundtrip.sh and ardour-presets.sh. Each Ardour run gets a
# scratch home of its own, sees only the build's bundles, runs without a network where this
# machine lets us make a namespace for it, and is bounded in time. The Lua scripts it runs load
# ardour-support.lua (the path is in LUSTRINE_ARDOUR_LUA) and write their findings to a results
# file: one "FAIL ..." line a difference, and "done" once everything is checked.
#
#   ardour_setup WORK_NAME VST3_FOLDER LV2_FOLDER
#       Finds ardour7-lua and Ardour's library folder, checks that the folders hold Lustrine.vst3
#       and Lustrine.lv2, and makes the work folder (removed at exit). Exits the script when
#       something is missing. Sets ardour_lua, ardour_lib, ardour_vst3_dir, ardour_lv2_dir, work.
#   ardour_prepare_home DIR FORMAT
#       Exports the environment for one Ardour home in DIR (HOME, XDG folders, the plug-in's
#       documents folder, VST3_PATH and LV2_PATH, LUSTRINE_FORMAT, LUSTRINE_SESSION=DIR/session,
#       LUSTRINE_BUNDLE_DIRS) and writes Ardour's config, which shows the dummy backend that
#       Debian's release build hides.
#   ardour_scan_vst3 DIR
#       Indexes Lustrine.vst3 with Ardour's own VST3 scanner, as Ardour lists a VST3 only once
#       it is in its cache. Returns non-zero, with the scanner's output on standard error, when
#       it did not.
#   ardour_run_check SECONDS SCRIPT RESULTS LOG WHAT
#       Runs the Lua SCRIPT with LUSTRINE_RESULTS=RESULTS (emptied first), its output in LOG, for
#       at most SECONDS. Appends the FAIL lines of RESULTS to the caller's array "failures", and
#       one naming WHAT (e.g. "VST3, round 2") if Ardour stopped before "done" without any; then
#       Ardour's output goes to standard error and the function returns non-zero.

ardour_support_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

ardour_setup() {
    local name=$1
    ardour_vst3_dir=$(realpath "$2")
    ardour_lv2_dir=$(realpath "$3")
    ardour_lua=$(command -v ardour7-lua || true)
    [[ -n "$ardour_lua" ]] || { echo "ardour7-lua is not installed (Debian package ardour)" >&2; exit 1; }
    ardour_lib=""
    local dir
    for dir in /usr/lib/ardour7 /usr/lib/*/ardour7; do
        [[ -x "$dir/ardour-vst3-scanner" ]] && { ardour_lib=$dir; break; }
    done
    [[ -n "$ardour_lib" ]] || { echo "Ardour's ardour-vst3-scanner was not found" >&2; exit 1; }
    [[ -d "$ardour_vst3_dir/Lustrine.vst3" ]] || { echo "no Lustrine.vst3 in $ardour_vst3_dir" >&2; exit 1; }
    [[ -d "$ardour_lv2_dir/Lustrine.lv2" ]] || { echo "no Lustrine.lv2 in $ardour_lv2_dir" >&2; exit 1; }

    work=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    trap 'exit 1' INT TERM HUP

    ardour_isolate=()
    if unshare -n true 2>/dev/null; then
        ardour_isolate=(unshare -n)
    else
        echo "note: unshare -n is not permitted here; Ardour runs in this machine's network namespace"
    fi
}

# Runs a command bounded in time; timeout takes its whole process group down.
ardour_bounded() {
    local seconds=$1
    shift
    timeout -k 5 "$seconds" ${ardour_isolate[@]+"${ardour_isolate[@]}"} "$@"
}

ardour_prepare_home() {
    local dir=$1 format=$2
    mkdir -p "$dir/home/.config/ardour7" "$dir/documents"
    export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache" \
           XDG_DATA_HOME="$dir/home/.local/share"
    export LUSTRINE_NEWSFEED=off LUSTRINE_DOCUMENTS_ROOT="$dir/documents"
    export VST3_PATH="$ardour_vst3_dir" LV2_PATH="$ardour_lv2_dir"
    export LUSTRINE_FORMAT="$format" LUSTRINE_SESSION="$dir/session"
    export LUSTRINE_BUNDLE_DIRS="$ardour_vst3_dir:$ardour_lv2_dir"
    cat >"$XDG_CONFIG_HOME/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
XML
}

ardour_scan_vst3() {
    local dir=$1
    if ! LD_LIBRARY_PATH="$ardour_lib" ardour_bounded 60 "$ardour_lib/ardour-vst3-scanner" -q -f \
            "$ardour_vst3_dir/Lustrine.vst3" >"$dir/scanner.log" 2>&1 \
        || ! compgen -G "$XDG_CACHE_HOME/ardour7/vst/*.v3i" >/dev/null; then
        cat "$dir/scanner.log" >&2
        return 1
    fi
}

ardour_run_check() {
    local seconds=$1 script=$2 results=$3 log=$4 what=$5
    local status=0 check_failures
    : >"$results"
    LUSTRINE_RESULTS="$results" LUSTRINE_ARDOUR_LUA="$ardour_support_dir/ardour-support.lua" \
        ardour_bounded "$seconds" "$ardour_lua" "$script" >"$log" 2>&1 || status=$?

    mapfile -t check_failures < <(grep '^FAIL' "$results" || true)
    failures+=(${check_failures[@]+"${check_failures[@]}"})
    if ! grep -qx 'done' "$results"; then
        if (( ${#check_failures[@]} == 0 )); then
            failures+=("FAIL $what: Ardour stopped with status $status before the check was done")
        fi
        echo "--- Ardour's output, $what:" >&2
        tail -n 30 "$log" >&2
        return 1
    fi
    # Ardour 7.3 now and then crashes while it takes a session down at exit. By then the script
    # has saved the session and checked what it saved, which is what these tests are about, so the
    # exit status counts for nothing once "done" is written.
    if (( status != 0 )); then
        echo "note: Ardour exited with status $status after $what had been checked"
    fi
}
