#!/usr/bin/env bash
# Copies the factory presets into a preset folder, adding only the ones that are missing: a
# preset that is already there stays as it is, since its user may have changed it.
#   bash tools/presets/install-factory-presets.sh SOURCE_FOLDER TARGET_FOLDER
set -euo pipefail
source_folder=${1:?source folder of the .tsp files}
target_folder=${2:?target folder}
mkdir -p "$target_folder"
trap 'rm -f "$target_folder/.partial-$$"' EXIT

installed=0
kept=0
for preset in "$source_folder"/*.tsp; do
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
