#!/usr/bin/env bash
# Opens the built LV2 bundle's editor in Debian's jalv.gtk3 and resizes jalv's window with the
# window manager, as a user dragging its border does: to the three menu sizes, to a taller and a
# wider size of another ratio and to one below the minimum. After each, a screenshot of the window
# must show the whole panel inside the plug-in's area, between its two wooden sides, scaled to fit
# that area, with nothing but the panel's flat fill around it.
# Usage: jalv-resize-test.sh FOLDER_WITH_LUSTRINE_LV2 PLUGIN_URI
# LUSTRINE_JALV_SCREENSHOTS=DIR keeps the screenshots there (one PNG a size) for inspection.
set -euo pipefail
source "$(dirname "$0")/host-run-support.sh"
restart_on_private_display "$@"   # never the user's display: the test moves and resizes windows

bundle_dir=$(cd "$1" && pwd)
uri=$2

# Plug-in area sizes (below jalv's menu bar): name width height. The small ones come last: a
# host that keeps the plug-in's size requests as the window's minimum shows there.
sizes=(
    "default 1306 394"
    "big 2612 788"
    "taller 1306 600"
    "wider 2000 394"
    "small 870 262"
    "below-minimum 700 200"
)
# jalv (suil) holds the editor's first size, 980 x 296, as the least the window may get.
first_w=980
first_h=296

start_host_run "$bundle_dir" lustrine-resize-test
shots=${LUSTRINE_JALV_SCREENSHOTS:-$work/screenshots}
mkdir -p "$shots"

# No network for the host; JACK and X are reached through sockets in the file system. The pointer
# rests outside every window, so that no hover help opens over the panel.
xdotool mousemove 2799 999
unshare -n jalv.gtk3 --jack-name lustrine-resize "$uri" >"$work/jalv.log" 2>&1 &
jalv=$!
pids+=($jalv)

top=""
for _ in $(seq 300); do
    top=$(xdotool search --all --onlyvisible --pid "$jalv" --name '^Lustrine' 2>/dev/null | head -1 || true)
    [[ -n "$top" ]] && break
    kill -0 "$jalv" 2>/dev/null || break
    sleep 0.2
done
if [[ -z "$top" ]]; then
    echo "jalv.gtk3 showed no Lustrine window" >&2
    cat "$work/jalv.log" >&2
    exit 1
fi

# The plug-in's area: the largest child of jalv's window (suil's socket, below the menu bar),
# as "width height x y".
plugin_area() {
    xwininfo -children -id "$top" | awk '
        $1 ~ /^0x/ {
            for (i = 1; i <= NF; ++i)
                if (split($i, g, /[x+]/) == 4 && $i ~ /^[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+$/) {
                    if (g[1] * g[2] > best) { best = g[1] * g[2]; area = g[1] " " g[2] " " g[3] " " g[4] }
                    break
                }
        }
        END { print area }'
}

# Waits until the area's size holds still, then until two screenshots in a row are the same (the
# editor repaints after the window manager is done), and prints the area.
settle() {
    local shot=$1 previous="" area="" same=0
    for _ in $(seq 50); do
        sleep 0.2
        area=$(plugin_area)
        [[ -n "$area" && "$area" == "$previous" ]] && break
        previous=$area
    done
    for _ in $(seq 30); do
        xdotool windowraise "$top"
        sleep 0.3
        import -window "$top" "$shot.png"
        convert "$shot.png" -depth 8 "ppm:$shot.ppm"
        if [[ -e "$shot.previous.ppm" ]] && cmp -s "$shot.ppm" "$shot.previous.ppm"; then
            same=1
            break
        fi
        mv "$shot.ppm" "$shot.previous.ppm"
    done
    [[ $same == 1 ]] || mv "$shot.previous.ppm" "$shot.ppm"
    rm -f "$shot.previous.ppm"
    echo "$area"
}

cat >"$work/panel-fit.py" <<'PYTHON'
# Finds the panel in the plug-in's area of a screenshot by its two wooden sides, the only brown
# that runs the panel's whole height, and checks that it has the size the editor should scale it to
# and that everything around it is the panel's flat fill.
# Arguments: a binary PPM of the window, then the area's x y width height in it.
import sys

path = sys.argv[1]
ax, ay, aw, ah = (int(a) for a in sys.argv[2:6])
design_w, design_h = 1960, 592      # the panel's design space
installed_w, installed_h = 1306, 394  # the editor's default size, at its installed ratio
fill = (0x17, 0x18, 0x19)
tolerance = 4                         # pixels, for the shaded outer edges of the wood

data = open(path, "rb").read()
fields, i = [], 0
while len(fields) < 4:
    while data[i:i + 1].isspace():
        i += 1
    if data[i:i + 1] == b"#":
        i = data.index(b"\n", i)
        continue
    j = i
    while not data[j:j + 1].isspace():
        j += 1
    fields.append(data[i:j])
    i = j
pixels = data[i + 1:]
width = int(fields[1])
if fields[0] != b"P6" or fields[3] != b"255" or ax + aw > width or (ay + ah) * width * 3 > len(pixels):
    sys.exit("the screenshot is not an 8-bit PPM holding the plug-in's area")

# Wood is brown: red over green over blue, the blue well below the red; the panel's greys, the
# fill and the cream knobs are not.
wood = bytearray(aw * ah)
foreign = bytearray(aw * ah)
for y in range(ah):
    start = ((ay + y) * width + ax) * 3
    row = pixels[start:start + aw * 3]
    base = y * aw
    for x, (r, g, b) in enumerate(zip(row[0::3], row[1::3], row[2::3])):
        if r >= 30 and r > g > b and 10 * (r - b) >= 3 * r:
            wood[base + x] = 1
        if abs(r - fill[0]) > 8 or abs(g - fill[1]) > 8 or abs(b - fill[2]) > 8:
            foreign[base + x] = 1

columns = [sum(wood[x::aw]) for x in range(aw)]
tallest = max(columns)
if tallest < 10:
    sys.exit("no wooden side in the plug-in area")

# Runs of columns that are wood most of the way down: the two sides.
runs = []
for x in range(aw):
    if columns[x] >= 0.6 * tallest:
        if runs and x - runs[-1][1] <= 3:
            runs[-1][1] = x
        else:
            runs.append([x, x])

installed = abs(ah * installed_w - aw * installed_h) <= installed_w
scale = aw / design_w if installed else min(aw / design_w, ah / design_h)
expected_w, expected_h = scale * design_w, min(scale * design_h, ah)

if len(runs) < 2 or runs[-1][0] - runs[0][1] < expected_w / 2:
    side = "right" if (runs[0][0] + runs[0][1]) / 2 < aw / 2 else "left"
    sys.exit(f"only one wooden side in the plug-in area: the panel is cut off at the {side} "
             f"(wood at x {runs[0][0]}..{runs[0][1]} of {aw}; expected a panel {expected_w:.0f} px wide)")

left, right = runs[0][0], runs[-1][1]
strip = [x for x in range(aw) if any(a <= x <= b for a, b in (runs[0], runs[-1]))]
rows = [y for y in range(ah) if sum(wood[y * aw + x] for x in strip) >= 0.6 * len(strip)]
top, bottom = rows[0], rows[-1]
drawn_w, drawn_h = right - left + 1, bottom - top + 1
measured = f"panel {drawn_w}x{drawn_h} at ({left},{top}), expected {expected_w:.0f}x{expected_h:.0f}"
if abs(drawn_w - expected_w) > tolerance or abs(drawn_h - expected_h) > tolerance:
    sys.exit(f"the panel is not scaled to fit the plug-in area: {measured}")

# Outside the panel (and its anti-aliased edge) only the flat fill: no host background showing
# through, no part of the panel drawn again.
margin = 3
for y in range(ah):
    inside_rows = top - margin <= y <= bottom + margin
    base = y * aw
    for x in range(aw):
        if foreign[base + x] and not (inside_rows and left - margin <= x <= right + margin):
            sys.exit(f"not the panel's fill outside the panel at ({x},{y}): {measured}")

print(f"ok {measured}")
PYTHON

menu_bar=$(plugin_area | awk '{print $4}')
failures=0
for entry in "${sizes[@]}"; do
    read -r name width height <<<"$entry"
    # Left of the stray windows openbox places at the top left, and inside the screen at any size.
    xdotool windowmove "$top" 150 0
    xdotool windowsize "$top" "$width" $(( height + menu_bar ))
    shot="$work/$name"
    read -r aw ah ax ay <<<"$(settle "$shot")"
    cp "$shot.png" "$shots/jalv-$name.png"
    if (( aw < width || ah < height )); then
        result="the window could not be made that large"
    elif (( aw > (width > first_w ? width : first_w) || ah > (height > first_h ? height : first_h) )); then
        result="the window could not be made that small: the host keeps a size the editor asked for as its minimum"
    else
        result=$(python3 "$work/panel-fit.py" "$shot.ppm" "$ax" "$ay" "$aw" "$ah" 2>&1) || true
    fi
    if [[ $result == ok* ]]; then
        echo "ok $name: asked ${width}x$height, plug-in area ${aw}x$ah, ${result#ok }"
    else
        echo "FAIL $name: asked ${width}x$height, plug-in area ${aw}x$ah: $result [$shots/jalv-$name.png]"
        failures=$(( failures + 1 ))
    fi
done

if ! kill -0 "$jalv" 2>/dev/null; then
    echo "jalv.gtk3 exited during the test" >&2
    cat "$work/jalv.log" >&2
    exit 1
fi
(( failures == 0 ))
