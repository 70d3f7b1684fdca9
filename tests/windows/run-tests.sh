#!/usr/bin/env bash
# Tests the Windows build (tools/windows/build.sh) under Wine, against the Linux build:
#   - Steinberg's VST3 validator (Windows build, extended tests) passes every test;
#   - the shaper's start-up check chooses the C library's calls (the vector forms repeat glibc's
#     routines, and mingw-w64's C library rounds differently);
#   - our host (tests/windows/CrossHost.cpp, cross-built) renders a fixture through the Windows
#     VST3, with HQ off and on, within the stated tolerance of the Linux renderer's output;
#   - a state saved by the Linux VST3 restores every parameter in the Windows VST3, and the other
#     way round;
#   - the editor opens under Xvfb and looks like the Linux build's editor (screenshots kept).
#
# usage: bash tests/windows/run-tests.sh [LINUX_BUILD] [WINDOWS_BUILD]   (default: build, build-windows)
#
# The Linux build must hold the VST3, lustrine-render and lustrine-cross-host (built with
# LUSTRINE_BUILD_TESTS=ON). Wine runs inside `unshare -n` (no network) in a scratch prefix that
# never fetches Mono or Gecko; every plug-in instance keeps its files in a scratch folder and
# starts no newsfeed. Ends with "N passed, N failed".
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=$(realpath "${1:-$root/build}")
windows_build=$(realpath "${2:-$root/build-windows}")
cd "$root" # Wine needs a current folder that exists, and the results folder is made anew

# The editor test needs a display: a private Xvfb with openbox unless one is given.
if [[ -z "${DISPLAY:-}" ]]; then
    exec bash "$root/tests/editor/with-display.sh" bash "$0" "$linux_build" "$windows_build"
fi

# The largest difference from the Linux renderer's output that passes, as a peak level of the
# difference signal (dBFS). Measured over eight runs: -128.9 to -130.5 dBFS (HQ off) and
# -132.5 dBFS (HQ on), a few float steps at full scale, from the C libraries' rounding.
render_tolerance_db=-110
# Screenshot pixels that may differ (by more than 10 %) from the Linux editor's: measured 32 of
# 290080 at the default size.
editor_tolerance_pixels=400

validators=${LUSTRINE_VALIDATORS:-$root/../shared/tools/validators}
linux_vst3="$linux_build/Lustrine_artefacts/Release/VST3/Lustrine.vst3"
linux_render="$linux_build/tools/render/lustrine-render"
linux_host="$linux_build/tests/windows/lustrine-cross-host"
windows_vst3="$windows_build/Lustrine_artefacts/Release/VST3/Lustrine.vst3"
# JUCE's Windows host wants the module inside the bundle.
windows_module="$windows_vst3/Contents/x86_64-win/Lustrine.vst3"
windows_host="$windows_build/tests/windows/lustrine-cross-host.exe"
shaper_check="$windows_build/tools/shaper-math/lustrine-shaper-math-check.exe"
for needed in "$linux_vst3" "$linux_render" "$linux_host" "$windows_module" "$windows_host" "$shaper_check" "$validators/vst3-validator.exe"; do
    [[ -e "$needed" ]] || { echo "missing: $needed (build both with tests first)" >&2; exit 1; }
done

results="$windows_build/tests/windows/results"
screenshots="$linux_build/tests/editor/renders"
rm -rf "$results"
mkdir -p "$results" "$screenshots"

scratch=$(mktemp -d)
export HOME="$scratch/home" LUSTRINE_NEWSFEED=off
export WINEPREFIX="$scratch/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME" "$scratch/linux-documents" "$scratch/windows-documents"
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# The Windows form of a path on this machine (Wine's drive Z: is the root folder).
winpath() { printf 'Z:%s' "${1//\//\\}"; }
on_windows() {
    LUSTRINE_DOCUMENTS_ROOT=$(winpath "$scratch/windows-documents") unshare -n wine "$@"
}
on_linux() {
    LUSTRINE_DOCUMENTS_ROOT="$scratch/linux-documents" "$@"
}

passed=0
failed=0
run() { # name command...
    local name=$1 log
    shift
    log="$results/$name.log"
    local start=$SECONDS status=0
    # Each test in a subshell of its own that stops at its first failing command.
    set +e
    (set -e; "$@") >"$log" 2>&1
    status=$?
    set -e
    if (( status == 0 )); then
        passed=$((passed + 1))
        echo "PASS  $name ($((SECONDS - start)) s): $(tail -1 "$log")"
    else
        failed=$((failed + 1))
        echo "FAIL  $name ($((SECONDS - start)) s)"
        tail -20 "$log" | sed 's/^/      /'
    fi
}

start=$SECONDS
unshare -n wine wineboot -i >"$results/wineboot.log" 2>&1
echo "Wine prefix ready ($((SECONDS - start)) s)"

#-------------------------------------------------------------------------------------------------
vst3_validator() {
    on_windows "$validators/vst3-validator.exe" -e "$(winpath "$windows_vst3")" >"$scratch/validator.log" 2>&1 || true
    local result
    result=$(grep -aE "^Result: " "$scratch/validator.log" | tail -1 | tr -d '\r')
    if ! [[ "$result" =~ ^Result:\ [0-9]+\ tests\ passed,\ 0\ tests\ failed ]]; then
        grep -aE -B3 "\[Failed\]|FAILED" "$scratch/validator.log" | tail -40
        echo "the VST3 validator found faults (${result:-no result line})"
        return 1
    fi
    echo "$result"
}

shaper_form() {
    # The start-up check's choice, then the chosen form against the library on a sample of inputs.
    on_windows "$shaper_check" --expect library --every 65537 | tr -d '\r' >"$scratch/shaper.log"
    cat "$scratch/shaper.log"
    grep "start-up check chose" "$scratch/shaper.log"
}

# The fixture: a different tone in each channel over pink noise, 4 s at 48 kHz, 32-bit float; the
# settings: every band, Drive and Push raised, Blend below 100 %.
make_fixture() {
    sox -n -r 48000 -c 2 -b 32 -e floating-point "$scratch/tones.wav" synth 4 sine 110 sine 1500 gain -6
    sox -n -r 48000 -c 2 -b 32 -e floating-point "$scratch/noise.wav" synth 4 pinknoise gain -18
    sox -m "$scratch/tones.wav" "$scratch/noise.wav" -b 32 -e floating-point "$results/fixture.wav"
    on_linux "$linux_render" --quiet --save-preset "$results/fixture.tsp" --set LGAIN=6 --set LMGAIN=3 --set MGAIN=4 \
        --set HMGAIN=3 --set PGAIN=6 --set HGAIN=8 --set DRIVE=40 --set PUSH=40 --set BLEND=80
    echo "fixture: $(soxi -D "$results/fixture.wav") s, $(soxi -c "$results/fixture.wav") channels; preset fixture.tsp"
}

render_matches_linux() { # off|hq
    local hq=$1 linux="$results/linux-$1.wav" windows="$results/windows-$1.wav"
    on_linux "$linux_render" "$results/fixture.wav" -o "$linux" --preset "$results/fixture.tsp" --set HQ="${hq/hq/on}" --quiet
    on_windows "$windows_host" render "$(winpath "$windows_module")" "$(winpath "$results/fixture.wav")" \
        "$(winpath "$windows")" "$(winpath "$results/fixture.tsp")" "$hq" | tr -d '\r'
    [[ $(soxi -s "$linux") == $(soxi -s "$windows") ]] || { echo "the renders differ in length"; return 1; }
    local peak
    peak=$(sox -m -v 1 "$linux" -v -1 "$windows" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }')
    [[ "$peak" == "-inf" ]] && peak=-999
    echo "difference from the Linux renderer: peak $peak dBFS (tolerance $render_tolerance_db dBFS)"
    awk -v p="$peak" -v t="$render_tolerance_db" 'BEGIN { exit !(p != "" && p + 0 <= t + 0) }'
}

linux_state_restores_on_windows() {
    on_linux "$linux_host" save-state "$linux_vst3" "$results/linux.state" "$results/linux.values"
    on_windows "$windows_host" restore-state "$(winpath "$windows_module")" "$(winpath "$results/linux.state")" \
        "$(winpath "$results/linux.values")" | tr -d '\r'
}

windows_state_restores_on_linux() {
    on_windows "$windows_host" save-state "$(winpath "$windows_module")" "$(winpath "$results/windows.state")" \
        "$(winpath "$results/windows.values")" | tr -d '\r'
    tr -d '\r' <"$results/windows.values" >"$results/windows.values.txt"
    on_linux "$linux_host" restore-state "$linux_vst3" "$results/windows.state" "$results/windows.values.txt"
}

# Opens the editor with one of the hosts (the rest of the arguments), waits until it shows, and
# keeps a screenshot of it once two in a row agree.
screenshot_editor() { # out.png ready done host-command...
    local out=$1 ready=$2 done=$3
    shift 3
    rm -f "$ready" "$done"
    "$@" &
    local host=$! x y w h previous=""
    for _ in $(seq 600); do
        [[ -s "$ready" ]] && break
        kill -0 "$host" 2>/dev/null || break
        sleep 0.1
    done
    if [[ ! -s "$ready" ]]; then
        touch "$done"
        wait "$host" || true
        echo "the editor did not show"
        return 1
    fi
    read -r x y w h <"$ready"
    for _ in $(seq 30); do
        import -window root -crop "${w}x${h}+${x}+${y}" +repage "png:$out.new"
        if [[ -n "$previous" ]] && cmp -s "$out.new" "$previous"; then
            break
        fi
        mv "$out.new" "$out.previous"
        previous="$out.previous"
        sleep 0.5
    done
    mv "$out.new" "$out"
    rm -f "$out.previous"
    touch "$done"
    wait "$host"
}

editor_shows() {
    local windows_shot="$screenshots/windows-vst3-under-wine.png" linux_shot="$results/linux-vst3-editor.png"
    screenshot_editor "$windows_shot" "$scratch/ready-windows" "$scratch/done-windows" \
        on_windows "$windows_host" editor "$(winpath "$windows_module")" "$(winpath "$scratch/ready-windows")" \
        "$(winpath "$scratch/done-windows")"
    screenshot_editor "$linux_shot" "$scratch/ready-linux" "$scratch/done-linux" \
        on_linux "$linux_host" editor "$linux_vst3" "$scratch/ready-linux" "$scratch/done-linux"
    local size differing
    size=$(identify -format '%wx%h' "$windows_shot")
    [[ "$size" == "$(identify -format '%wx%h' "$linux_shot")" ]] || { echo "editor sizes differ: $size"; return 1; }
    differing=$(compare -metric AE -fuzz 10% "$windows_shot" "$linux_shot" "$results/editor-difference.png" 2>&1 || true)
    echo "editor $size: $differing pixels differ from the Linux editor's (tolerance $editor_tolerance_pixels); $windows_shot"
    [[ "$differing" =~ ^[0-9]+$ ]] && (( differing <= editor_tolerance_pixels ))
}

run vst3-validator vst3_validator
run shaper-form shaper_form
run fixture make_fixture
run render-hq-off render_matches_linux off
run render-hq-on render_matches_linux hq
run linux-state-on-windows linux_state_restores_on_windows
run windows-state-on-linux windows_state_restores_on_linux
run editor editor_shows

echo "Wine tests took $((SECONDS - start)) s; logs and renders in $results"
echo "$passed passed, $failed failed"
(( failed == 0 ))
