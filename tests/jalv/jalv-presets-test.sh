#!/usr/bin/env bash
# The factory presets in Debian's jalv, a third-party LV2 host: the console jalv lists the presets
# of the built bundle (its "presets" command), which must be the .tsp files by name besides JUCE's
# own "Default"; then jalv.gtk3 loads each of them (--preset) and the values that the plug-in
# itself reports back (the patch:Set messages that --dump shows) must be the .tsp file's.
# Usage: jalv-presets-test.sh FOLDER_WITH_LUSTRINE_LV2 PLUGIN_URI FACTORY_PRESETS_FOLDER
set -euo pipefail
source "$(dirname "$0")/host-run-support.sh"
restart_on_private_display "$@"   # jalv.gtk3 needs a display

bundle_dir=$(cd "$1" && pwd)
uri=$2
factory_dir=$(cd "$3" && pwd)
start_host_run "$bundle_dir" lustrine-presets-test

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# 1. The console jalv's preset list: "URI (label)" lines after the "presets" command. No network
# for the host; JACK is reached through sockets in the file system.
mkfifo "$work/commands"
unshare -n jalv -n lustrine-presets "$uri" <"$work/commands" >"$work/jalv.log" 2>&1 &
jalv=$!
pids+=($jalv)
# jalv writes its answers to a file only when it ends, which the end of its input makes it do.
exec 3>"$work/commands"
echo presets >&3
exec 3>&-
for _ in $(seq 100); do
    kill -0 "$jalv" 2>/dev/null || break
    sleep 0.1
done
listing=$(grep -o "^\(> \)*${uri}:[^ ]* (.*)$" "$work/jalv.log" | sed 's/^\(> \)*//' || true)
echo "jalv lists these presets:"
sort -t'(' -k2 <<<"$listing" | sed 's/^/  /'

listed_labels=$(sed 's/^[^ ]* (\(.*\))$/\1/' <<<"$listing" | sort)
expected_labels=$( (echo Default; for f in "$factory_dir"/*.tsp; do basename "$f" .tsp; done) | sort)
if [[ "$listed_labels" != "$expected_labels" ]]; then
    fail "jalv lists the labels [$(paste -sd'|' <<<"$listed_labels")] instead of [$(paste -sd'|' <<<"$expected_labels")]"
    cat "$work/jalv.log" >&2
fi

# Parameter ID and .tsp attribute (the label without blanks) of each parameter in dsp.ttl.
declare -A attribute_of
while read -r id label; do
    attribute_of[$id]=${label// /}
done < <(awk '/^plug:[A-Z]+$/ { id = substr($1, 6) }
              id != "" && /rdfs:label/ { sub(/^[^"]*"/, ""); sub(/".*$/, ""); print id, $0; id = "" }' "$bundle_dir/Lustrine.lv2/dsp.ttl")
(( ${#attribute_of[@]} == 18 )) || fail "dsp.ttl describes ${#attribute_of[@]} parameters instead of 18"

# 2. Each factory preset loaded by jalv.gtk3: the last value that the plug-in reports for each
# parameter, against the .tsp file's attribute. The dump prints about eight significant digits.
while read -r preset_uri label; do
    [[ -z "$preset_uri" || "$label" == Default ]] && continue
    tsp="$factory_dir/$label.tsp"
    dump="$work/dump-${preset_uri##*/}.log"
    # Line-buffered, so that the dump can be read while jalv.gtk3 runs.
    : >"$dump"
    unshare -n stdbuf -oL jalv.gtk3 --generic-ui --dump --preset "$preset_uri" --jack-name lustrine-presets "$uri" >"$dump" 2>&1 &
    gtk=$!
    for _ in $(seq 150); do
        [[ $(grep -c 'patch:property <' "$dump") -ge 18 ]] && break
        kill -0 "$gtk" 2>/dev/null || break
        sleep 0.1
    done
    sleep 0.5 # any later report of the same values
    kill "$gtk" 2>/dev/null || true
    wait "$gtk" 2>/dev/null || true

    reported=$(awk -v prefix="<${uri}:" '
        /^## Plugin => UI/ { plugin = 1 }
        /^## UI => Plugin/ { plugin = 0 }
        plugin && $1 == "patch:property" { p = $2; sub(prefix, "", p); sub(/>$/, "", p) }
        $1 == "patch:value" && p != "" { v = $2; gsub(/"|\^\^.*$/, "", v); value[p] = v; p = "" }
        END { for (p in value) print p, value[p] }' "$dump")
    mismatches=""
    for id in "${!attribute_of[@]}"; do
        [[ $id == HQ ]] && continue
        attribute=${attribute_of[$id]}
        want=$(grep -o " $attribute=\"[^\"]*\"" "$tsp" | sed 's/.*="\(.*\)"/\1/' || true)
        got=$(awk -v id="$id" '$1 == id { print $2 }' <<<"$reported")
        if [[ -z "$want" || -z "$got" ]] || ! awk -v a="$got" -v b="$want" 'BEGIN { d = a - b; exit !(d < 1e-6 && d > -1e-6) }'; then
            mismatches+=" $id=${got:-nothing} (the .tsp has ${want:-nothing})"
        fi
    done
    if [[ -n "$mismatches" ]]; then
        fail "after jalv.gtk3 loaded \"$label\" the plug-in reports$mismatches"
        tail -n 20 "$dump" >&2
    else
        echo "jalv.gtk3 loaded \"$label\": the plug-in reports the .tsp values of all 17 parameters"
    fi
done <<<"$(sed 's/^\([^ ]*\) (\(.*\))$/\1 \2/' <<<"$listing" | sort -k2)"

(( failures == 0 )) || exit 1
echo "jalv lists the bundle's factory presets and loads each with the .tsp file's values"
