#!/usr/bin/env bash
# The output's sample peak with HQ on, against the Output ceiling, on the built-in demo and on a
# hot, bright signal, and what holding the ceiling changes: how many samples, by how much, and
# the energy of the change against the output's (the distortion the hold adds).
# Usage: bash bench/hq-ceiling.sh RENDER [RENDER_TO_COMPARE]
#   RENDER             a lustrine-render binary (e.g. build/tools/render/lustrine-render)
#   RENDER_TO_COMPARE  another build's renderer, e.g. one from before a change; the difference
#                      between the two outputs is measured
set -euo pipefail
render=$1
other=${2:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LUSTRINE_NEWSFEED=off LUSTRINE_DOCUMENTS_ROOT="$work/documents"

# Ten seconds of drums-like bursts over bright noise and a square-wave chord, near full scale.
sox -R -n -r 48000 -c 2 -b 32 -e floating-point "$work/bright.wav" synth 10 \
    square 220 square 331 pinknoise remix 1,3 2,3 tremolo 4 90 gain -n -1

hot=(--set LGAIN=1.5 --set LMGAIN=4.5 --set MGAIN=7.5 --set HMGAIN=10.5 --set PGAIN=14 --set HGAIN=18
     --set DRIVE=50 --set PUSH=50 --set HQ=on)
mild=(--set MGAIN=6 --set PGAIN=6 --set PUSH=30 --set HQ=on)

# Reads 32-bit float WAV files exactly (sox would clip samples beyond full scale on reading).
compare() {
    python3 - "$@" <<'PY'
import array, math, struct, sys

def samples(path):
    data = open(path, "rb").read()
    pos = 12
    while pos + 8 <= len(data):
        tag, size = struct.unpack_from("<4sI", data, pos)
        if tag == b"data":
            values = array.array("f")
            values.frombytes(data[pos + 8:pos + 8 + size])
            return values
        pos += 8 + size + (size & 1)
    raise SystemExit(path + ": no data chunk")

def db(x):
    return 20 * math.log10(x) if x > 0 else float("-inf")

out = samples(sys.argv[1])
peak = max(abs(v) for v in out)
line = "sample peak %+.2f dBFS" % db(peak)
if len(sys.argv) > 2:
    ref = samples(sys.argv[2])
    diff = [a - b for a, b in zip(out, ref)]
    changed = sum(1 for d in diff if d != 0.0)
    # The Output level as the parameter holds it (-0.1 dB to within its float steps).
    ceiling = 10 ** (-0.1 / 20) * (1 - 2e-6)
    # Past the first 100 ms (stereo, interleaved), where the Blend glides in from the dry input
    # and a held wet sample can end below the ceiling in both builds.
    settled = 2 * 4800
    within = sum(1 for a, b in zip(out[settled:], ref[settled:]) if a != b and abs(b) <= ceiling)
    rms = lambda xs: math.sqrt(sum(x * x for x in xs) / max(1, len(xs)))
    line += "; compared build %+.2f dBFS; %d of %d samples differ (%d of them, after the first 100 ms, within the ceiling there); the change is %.1f dB below the output (RMS)" % (
        db(max(abs(v) for v in ref)), changed, len(diff), within, db(rms(out)) - db(rms(diff)) if changed else float("inf"))
print(line)
PY
}

measure() {
    local name=$1 input=$2; shift 2
    local args=(-q --set OGAIN=-0.1 "$@")
    local out="$work/$name.wav" ref=""
    if [[ -n "$input" ]]; then "$render" "$input" -o "$out" "${args[@]}"; else "$render" -o "$out" "${args[@]}"; fi
    if [[ -n "$other" ]]; then
        ref="$work/$name-compared.wav"
        if [[ -n "$input" ]]; then "$other" "$input" -o "$ref" "${args[@]}"; else "$other" -o "$ref" "${args[@]}"; fi
    fi
    printf '%-12s ceiling -0.10 dBFS: %s\n' "$name" "$(compare "$out" $ref)"
}

measure demo-hot "" "${hot[@]}"
measure demo-mild "" "${mild[@]}"
measure bright-hot "$work/bright.wav" "${hot[@]}"
measure bright-mild "$work/bright.wav" "${mild[@]}"
