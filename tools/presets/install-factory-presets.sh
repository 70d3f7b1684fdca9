#!/usr/bin/env bash
# Copies the factory presets into a preset folder, adding only the ones that are missing: a
# preset that is already there stays as it is, since its user may have changed it. The plug-in's
# own .tsp files, or with EXTENSION the files of another kind (vstpreset: the build's .vstpreset
# files for the VST3 preset folder).
#   bash tools/presets/install-factory-presets.sh SOURCE_FOLDER TARGET_FOLDER [EXTENSION]
set -euo pipefail
source_folder=${1:?source folder of the preset files}
target_folder=${2:?target folder}
extension=${3:-tsp}
mkdir -p "$target_folder"
trap 'rm -f "$target_folder/.partial-$$"' EXIT

installed=0
kept=0
for preset in "$source_folder"/*."$extension"; do
    [[ -f "$preset" ]] || continue
    target="$target_folder/$(basename "$preset")"
    if [[ -e "$target" || -L "$target" ]]; then
        kept=$((kept + 1))
        continue
    fi
    # Copied aside and renamed, so an interrupted install never leaves half a preset behind; cp
    # gives the copy the usual permissions, readable by the other users of a shared folder.
    partial="$target_folder/.partial-$$"
    cp "$preset" "$partial"
    mv "$partial" "$target"
    installed=$((installed + 1))
done

echo "Factory presets: $installed installed, $kept already present and kept, in $target_folder"
