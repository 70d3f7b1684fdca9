#!/usr/bin/env bash
# Runs a command with an X display: the one in DISPLAY if there is one, otherwise a private Xvfb
# with openbox as window manager, since JUCE windows need one. Listing tests needs no display.
set -euo pipefail

if [[ -n "${DISPLAY:-}" || " $* " == *" --gtest_list_tests "* ]]; then
    exec "$@"
fi

# Displays from :100 up, never the :0 that JUCE connects to when DISPLAY is unset, so a test of
# another process without a display never reaches this one. Xvfb's lock file settles a race with
# a parallel run for the same number; the loser tries the next one.
xvfb=""
wm=""
cleanup() {
    [[ -n "$wm" ]] && kill "$wm" 2>/dev/null || true
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

for number in $(seq 100 299); do
    [[ -e "/tmp/.X${number}-lock" ]] && continue
    Xvfb ":$number" -screen 0 2800x1000x24 -nolisten tcp 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do
        [[ -S "/tmp/.X11-unix/X$number" ]] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$xvfb" 2>/dev/null && [[ -S "/tmp/.X11-unix/X$number" ]]; then
        export DISPLAY=":$number"
        break
    fi
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
done
[[ -n "$xvfb" ]] || { echo "Xvfb did not start" >&2; exit 1; }

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 0.3

"$@"
