#!/usr/bin/env bash
# Runs a command with an X display: the one in DISPLAY if there is one, otherwise a private Xvfb
# with openbox as window manager, since JUCE windows need one. Listing tests needs no display.
set -euo pipefail

if [[ -n "${DISPLAY:-}" || " $* " == *" --gtest_list_tests "* ]]; then
    exec "$@"
fi

# Displays from :100 up, never the :0 that JUCE connects to when DISPLAY is unset, so a test of
# another process without a display never reaches this one. Xvfb's lock file settles a race with
# a parallel run for the same number: the loser exits, and only a server that writes its number
# to -displayfd once it listens is ours (another run's socket for the same number is not).
xvfb=""
wm=""
ready=$(mktemp)
cleanup() {
    [[ -n "$wm" ]] && kill "$wm" 2>/dev/null || true
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -f "$ready" "${wm_log:-}"
}
trap cleanup EXIT

for number in $(seq 100 299); do
    [[ -e "/tmp/.X${number}-lock" ]] && continue
    : >"$ready"
    Xvfb ":$number" -screen 0 2800x1000x24 -nolisten tcp -displayfd 3 3>"$ready" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 200); do
        [[ -s "$ready" ]] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$xvfb" 2>/dev/null && [[ -s "$ready" ]]; then
        export DISPLAY=":$number"
        break
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
done
[[ -n "$xvfb" ]] || { echo "Xvfb did not start" >&2; exit 1; }

# A JUCE window mapped before the window manager runs dies with BadAtom, so wait until openbox
# has announced itself on the root window (slow under load), or fail saying why. A fresh server
# now and then refuses the very first client while starting under load; openbox is then started
# again, a few times at most.
wm_log=$(mktemp)
wm_is_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for attempt in 1 2 3 4 5; do
    openbox --sm-disable >"$wm_log" 2>&1 &
    wm=$!
    for _ in $(seq 200); do
        wm_is_up && break
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.05
    done
    wm_is_up && break
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
    wm=""
    sleep 0.2
done
[[ -n "$wm" ]] || { echo "openbox did not start on $DISPLAY:" >&2; cat "$wm_log" >&2; exit 1; }

"$@"
