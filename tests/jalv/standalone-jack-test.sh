#!/usr/bin/env bash
# Runs the standalone application on a JACK server with the dummy backend, with its saved audio
# setup choosing JACK, feeds its inputs a sine, records what it plays, and closes it.
# Usage: standalone-jack-test.sh STANDALONE_BINARY
# It opens a window, so it needs an X display (tests/editor/with-display.sh provides one).
set -euo pipefail
app=$1
[[ -n "${DISPLAY:-}" ]] || { echo "no X display: run this through tests/editor/with-display.sh" >&2; exit 1; }
# The binary, its settings file and its JACK client all carry the product name.
name=$(basename "$app")

work=$(mktemp -d)
jackd_pid="" app_pid="" sine_pid=""
# A zombie still answers kill -0, so whether a child runs is read from its state.
running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}
# Asks a process to end, then ends it; waits are bounded, so a hung process cannot hang the test.
stop() {
    kill "$1" 2>/dev/null || true
    for _ in $(seq 50); do running "$1" || break; sleep 0.1; done
    if running "$1"; then
        echo "process $1 ignored SIGTERM; killing it" >&2
        kill -KILL "$1" 2>/dev/null || true
    fi
    wait "$1" 2>/dev/null || true
}
cleanup() {
    # Clients first, then the server, so that it can unregister cleanly.
    for pid in "$sine_pid" "$app_pid" "$jackd_pid"; do
        [[ -n "$pid" ]] && stop "$pid"
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "$1" >&2
    for log in "$work"/*.log; do
        echo "--- $(basename "$log")" >&2
        tail -n 30 "$log" >&2
    done
    exit 1
}

export HOME="$work"
export LUSTRINE_DOCUMENTS_ROOT="$work/documents" LUSTRINE_NEWSFEED=off

source "$(dirname "$0")/dummy-jack.sh"
start_dummy_jack "lustrine-test" "$work/jackd.log" || fail "the JACK server did not start"

# The audio setup the application saves when it quits, as it loads it at start: JACK, with the
# dummy backend's "system" client on both sides (its ports are what JUCE offers as devices), and
# the input not muted, which by default it is, to keep a microphone from reaching the speakers.
mkdir -p "$HOME/.config"
cat >"$HOME/.config/$name.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
EOF

# Without a network of its own where the system allows one. The X display and the JACK server
# both stay reachable there: Xlib falls back from the display's abstract socket, which belongs to
# the other network namespace, to its socket file, and JACK talks through files in /dev/shm.
isolate=()
if unshare -n true 2>/dev/null; then
    isolate=(unshare -n)
else
    echo "unshare -n is not permitted here; the application runs with the host's network" >&2
fi
"${isolate[@]}" "$app" >"$work/app.log" 2>&1 &
app_pid=$!

# The device is open once the application has connected its outputs to the system's playback.
for _ in $(seq 300); do
    jack_lsp -c "$name:out_1" 2>/dev/null | grep -q 'system:playback' && break
    running "$app_pid" || fail "the application quit at start"
    sleep 0.1
done
jack_lsp -c "$name:out_1" 2>/dev/null | grep -q 'system:playback' \
    || fail "the application did not open its JACK device within 30 s"
inputs=$(jack_lsp -p "$name" | paste - - | awk '/input/ {print $1}')
outputs=$(jack_lsp -p "$name" | paste - - | awk '/output/ {print $1}')
[[ $(wc -w <<<"$inputs") -eq 2 && $(wc -w <<<"$outputs") -eq 2 ]] \
    || fail "the application shows JACK inputs [$inputs] and outputs [$outputs], not two of each"

jack_simple_client >"$work/sine.log" 2>&1 &
sine_pid=$!
for _ in $(seq 50); do jack_lsp jack_simple_client:output1 >/dev/null 2>&1 && break; sleep 0.1; done
set -- $inputs
jack_connect jack_simple_client:output1 "$1" || fail "could not connect the sine to $1"
jack_connect jack_simple_client:output2 "$2" || fail "could not connect the sine to $2"

set -- $outputs
timeout 20 jack_rec -f "$work/out.wav" -d 2 "$@" >"$work/rec.log" 2>&1 || fail "jack_rec failed"
rms=$(sox "$work/out.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
echo "the standalone application on JACK: output RMS $rms"
awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || fail "the output is silent"

# Closed as Ctrl+C in its terminal closes it: JUCE quits through its normal shutdown (the audio
# device closed, the plug-in destroyed), which must end with status 0, and the server must have
# let go of its client.
kill -INT "$app_pid"
for _ in $(seq 100); do running "$app_pid" || break; sleep 0.1; done
running "$app_pid" && fail "the application did not exit within 10 s of SIGINT"
status=0
wait "$app_pid" || status=$?
app_pid=""  # reaped: its number may now belong to another process
[[ $status -eq 0 ]] || fail "the application exited with status $status after SIGINT"
for _ in $(seq 50); do jack_lsp "$name" 2>/dev/null | grep -q . || break; sleep 0.1; done
jack_lsp "$name" 2>/dev/null | grep -q . && fail "the JACK server still lists the application's ports after it exited"
echo "the application quit cleanly"
