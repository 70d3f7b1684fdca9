#!/usr/bin/env bash
# Builds Lustrine, installs the VST3 and LV2 plug-ins into the user's plug-in folders and
# renders the built-in demo. Run from anywhere: bash tools/install.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
# Building the LV2 bundle loads the plug-in once to describe it; that instance keeps its settings
# in a scratch folder, so the build itself creates nothing in the user's folders. No instance made
# here (the build's, the presets folder's, the demo render's) starts the newsfeed.
export LUSTRINE_NEWSFEED=off
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
LUSTRINE_DOCUMENTS_ROOT="$scratch" cmake --build build -j2 --target Lustrine_VST3 Lustrine_LV2 Lustrine_Standalone lustrine-render

artefacts="build/Lustrine_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
mkdir -p "$vst3_dir" "$lv2_dir"
rm -rf "$vst3_dir/Lustrine.vst3" "$lv2_dir/Lustrine.lv2"
cp -r "$artefacts/VST3/Lustrine.vst3" "$vst3_dir/"
cp -r "$artefacts/LV2/Lustrine.lv2" "$lv2_dir/"

# The presets folder as the plug-in's own settings code finds it (the settings file may name
# another folder than the default one; LUSTRINE_DOCUMENTS_ROOT moves the whole tree).
presets_folder=$(build/tools/render/lustrine-render --print-presets-folder)
factory_folder="${presets_folder%/}/Factory"
bash tools/presets/install-factory-presets.sh resources/presets/Factory "$factory_folder"

# The same presets as .vstpreset files (made by the build from the .tsp files) in the VST3 preset
# folder of the platform, where VST3 hosts list them; here too only missing files are copied.
case "$(uname -s)" in
    Darwin) vst3_presets_folder="$HOME/Library/Audio/Presets/Tessaril/Lustrine" ;;
    *) vst3_presets_folder="$HOME/.vst3/presets/Tessaril/Lustrine" ;;
esac
bash tools/presets/install-factory-presets.sh "$artefacts/VST3 Presets" "$vst3_presets_folder" vstpreset

demo="$root/build/lustrine-demo.wav"
build/tools/render/lustrine-render -o "$demo"

cat <<MSG

Lustrine is built and installed:
  VST3 plug-in:    $vst3_dir/Lustrine.vst3
  LV2 plug-in:     $lv2_dir/Lustrine.lv2
  Standalone app:  $root/$artefacts/Standalone/Lustrine
  Factory presets: $factory_folder
  VST3 presets:    $vst3_presets_folder
  LV2 presets:     in $lv2_dir/Lustrine.lv2
  Renderer:        $root/build/tools/render/lustrine-render
  Rendered demo:   $demo
MSG
