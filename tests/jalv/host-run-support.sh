# Sourced by the scripts that run the built LV2 bundle in jalv on a dummy JACK server
# (jalv-test.sh, jalv-resize-test.sh, jalv-presets-test.sh).
#
# Usage: restart_on_private_display "$@"
# For the scripts that run jalv.gtk3: runs the script again, with its arguments, under
# tests/editor/with-display.sh on a private display with openbox, never the user's display;
# returns at once when the script already runs there.
#
# Usage: start_host_run BUNDLE_FOLDER JACK_SERVER_NAME
# Makes the work folder "work" and a scratch home in it for the host (HOME, XDG folders; no
# accessibility bus), points LV2_PATH at BUNDLE_FOLDER and the plug-in's documents folder into the
# work folder, and starts the JACK server (dummy-jack.sh). The caller adds the process ids of the
# hosts and clients it starts to the array "pids"; at exit they are stopped, last started first,
# then the server, so that it can unregister cleanly, and the work folder is removed. Exits the
# script when the server does not start.

host_run_support_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$host_run_support_dir/dummy-jack.sh"

restart_on_private_display() {
    if [[ -z "${LUSTRINE_JALV_PRIVATE_DISPLAY:-}" ]]; then
        LUSTRINE_JALV_PRIVATE_DISPLAY=1 exec env -u DISPLAY bash "$host_run_support_dir/../editor/with-display.sh" \
            bash "$0" "$@"
    fi
}

stop_host_run() {
    local i
    for (( i = ${#pids[@]} - 1; i >= 0; i-- )); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}

start_host_run() {
    local bundle_dir=$1 server_name=$2
    work=$(mktemp -d)
    pids=()
    trap stop_host_run EXIT

    export LV2_PATH="$bundle_dir"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
    export XDG_CACHE_HOME="$work/home/.cache" NO_AT_BRIDGE=1
    export LUSTRINE_DOCUMENTS_ROOT="$work/documents" LUSTRINE_NEWSFEED=off
    mkdir -p "$HOME" "$LUSTRINE_DOCUMENTS_ROOT"

    start_dummy_jack "$server_name" "$work/jackd.log" || exit 1
    pids+=("$jackd_pid")
}
