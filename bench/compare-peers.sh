#!/usr/bin/env bash
# Compares Lustrine's processing cost with peers: Calf Exciter, Calf Multiband Enhancer and the
# x42 digital peak limiter, all as LV2 through the same host of ours, in 256-sample blocks, on one
# generated 60-second stereo signal. Run by hand: bash bench/compare-peers.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/install-deps.sh
missing=()
for p in calf-plugins x42-plugins; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if (( ${#missing[@]} > 0 )); then
    SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLUSTRINE_BUILD_BENCH=ON >/dev/null
LUSTRINE_NEWSFEED=off cmake --build build -j2 --target lustrine-peerbench Lustrine_LV2

# Lustrine with all six bands at +12 dB (normalised 0.7071 at skew 0.5), Drive 50 %, Push 50 %.
lustrine="https://www.tessaril.com/plugins/lustrine"
loud="LGAIN=0.70710677;LMGAIN=0.70710677;MGAIN=0.70710677;HMGAIN=0.70710677;PGAIN=0.70710677;HGAIN=0.70710677;DRIVE=0.5;PUSH=0.5"

# A private home and documents folder keep the user's own plug-ins and settings out of the run.
scratch=$(mktemp -d)
HOME="$scratch" LUSTRINE_DOCUMENTS_ROOT="$scratch/documents" LUSTRINE_NEWSFEED=off build/bench/lustrine-peerbench --seconds 60 --block 256 \
    --lv2-path "$root/build/Lustrine_artefacts/Release/LV2" \
    "Lustrine=LV2:$lustrine;$loud" \
    "Lustrine HQ=LV2:$lustrine;$loud;HQ=1" \
    "Calf Exciter=LV2:http://calf.sourceforge.net/plugins/Exciter" \
    "Calf Multiband Enhancer=LV2:http://calf.sourceforge.net/plugins/MultibandEnhancer" \
    "x42 dpl (stereo)=LV2:http://gareus.org/oss/lv2/dpl#stereo"
