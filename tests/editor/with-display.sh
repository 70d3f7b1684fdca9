#!/usr/bin/env bash
# Runs a command with an X display: the one in DISPLAY if there is one, otherwise a private Xvfb
# (a free display number chosen by the server itself, so parallel runs never collide) with openbox
# as window manager, since JUCE windows need one. Listing tests needs no display.
set -euo pipefail

if [[ -n "${DISPLAY:-}" || " $* " == *" --gtest_list_tests "* ]]; then
    exec "$@"
fi

number_file=$(mktemp)
Xvfb -displayfd 5 -screen 0 2800x1000x24 -nolisten tcp 5>"$number_file" 2>/dev/null &
xvfb=$!
wm=""
cleanup() {
    [[ -n "$wm" ]] && kill "$wm" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -f "$number_file"
}
trap cleanup EXIT

for _ in $(seq 200); do
    [[ -s "$number_file" ]] && break
    sleep 0.05
done
[[ -s "$number_file" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$number_file")"

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 0.3

"$@"
