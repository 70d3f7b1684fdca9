#!/usr/bin/env bash
# A batch of eight copies of the built-in demo delivered at -14 LUFS / -1 dBTP, once with one
# worker and once with two (three alternating rounds, medians of the wall-clock times), and the
# speed-up between them; then what the joint search of Push and Output does on the demo for
# streaming (-14 LUFS, -1 dBTP) and broadcast (-23 LUFS, -1 dBTP): every render it makes.
# Usage: bash bench/render-batch.sh [RENDER]
#   RENDER  a lustrine-render binary (default: build/tools/render/lustrine-render)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
render=$(realpath "${1:-$root/build/tools/render/lustrine-render}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LUSTRINE_NEWSFEED=off LUSTRINE_DOCUMENTS_ROOT="$work/documents"
cd "$work"

# The demo's own input: with Blend at 0 % the output is the dry input, sample for sample.
"$render" -q -o demo.wav --set BLEND=0
for i in 1 2 3 4 5 6 7 8; do cp demo.wav "demo-$i.wav"; done

# The settings the renderer gives the demo when it renders it without an input file.
sound=(--set LGAIN=6 --set MGAIN=4 --set PGAIN=6 --set HGAIN=8 --set DRIVE=30 --set PUSH=40)
streaming=(--target-lufs -14 --max-true-peak -1)

# Alternating rounds, so that other work on the machine falls on both alike. The CPU time the
# renders used shows how much of the second core the two workers got.
python3 - "$render" "$(nproc)" "${sound[@]}" "${streaming[@]}" <<'PY'
import json, os, resource, statistics, subprocess, sys, time
render, cores, settings = sys.argv[1], sys.argv[2], sys.argv[3:]
inputs = ["demo-%d.wav" % i for i in range(1, 9)]
runs = {1: [], 2: []}
for round in range(3):
    for jobs in (1, 2):
        before, start = resource.getrusage(resource.RUSAGE_CHILDREN), time.perf_counter()
        subprocess.run([render, "-q", *inputs, "-o", "out-%d/" % jobs, "--overwrite", "--jobs", str(jobs), *settings,
                        "--report", "batch-%d.json" % jobs], check=True)
        wall, after = time.perf_counter() - start, resource.getrusage(resource.RUSAGE_CHILDREN)
        runs[jobs].append((wall, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime))
for name in inputs:
    if open("out-1/" + name, "rb").read() != open("out-2/" + name, "rb").read():
        sys.exit(name + " differs between one and two workers")
one, two = (statistics.median(w for w, _ in runs[j]) for j in (1, 2))
cpu = {j: statistics.median(c for _, c in runs[j]) for j in (1, 2)}
passes = [len(f["passes"]) for f in json.load(open("batch-2.json"))["files"]]
print("8 x demo (8 s, 48 kHz stereo), -14 LUFS / -1 dBTP, %s cores, load average %.2f at the start:" % (cores, os.getloadavg()[0]))
print("  --jobs 1  %.2f s (CPU %.2f s)   --jobs 2  %.2f s (CPU %.2f s, %.0f %% of one core)   speed-up %.2fx"
      % (one, cpu[1], two, cpu[2], 100 * cpu[2] / two, one / two))
print("  (medians of 3 alternating rounds; the files are the same both ways)")
print("  renders per file: %s" % ", ".join(str(p) for p in passes))
PY

for goal in "-14 -1" "-23 -1"; do
    read -r lufs peak <<< "$goal"
    "$render" -q demo-1.wav -o search/ --overwrite "${sound[@]}" --target-lufs "$lufs" --max-true-peak "$peak" --report search.json
    python3 - "$lufs" "$peak" <<'PY'
import json, sys
f = json.load(open("search.json"))["files"][0]
print("demo, %s LUFS / %s dBTP: %d renders" % (sys.argv[1], sys.argv[2], len(f["passes"])))
for i, p in enumerate(f["passes"], 1):
    print("  %d. Push %6.2f %%  Output %6.2f dB  ->  %6.2f LUFS  %+6.2f dBTP" % (i, p["push"], p["outputDb"], p["integratedLufs"], p["truePeakDbtp"]))
print("  kept: Push %.2f %%, Output %.2f dB: %.2f LUFS, %+.2f dBTP" % (f["push"], f["outputDb"], f["output"]["integratedLufs"], f["output"]["truePeakDbtp"]))
PY
done
