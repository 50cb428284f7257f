#!/bin/sh
# Regenerates the Quorvex application icon (MAINICON) from drawing commands.
#
# The artwork is laid out on a 48x48 unit grid: a white page with a folded
# top-right corner and two crimson arrows running in opposite directions
# (text going out, replacement coming in). The sizes from 24 px up are
# rendered supersampled and box-filtered down; the 16 px size is drawn on the
# pixel grid directly. The scalable icon is the same drawing as SVG.
#
# Output (next to this script):
#   quorvex-16.png ... quorvex-256.png  (16, 24, 32, 48, 64, 128, 256; 32-bit RGBA)
#   quorvex.svg                         (the scalable icon of the desktop)
#   quorvex.ico                         (16/32/48, 32 bpp: the Windows MAINICON)
#
# Requires ImageMagick 6 or 7 ("convert" or "magick").
set -eu

cd "$(dirname "$0")"

if command -v magick >/dev/null 2>&1; then
    IM="magick"
else
    IM="convert"
fi

PAGE_FILL='#ffffff'
PAGE_EDGE='#5f6670'
FOLD_FILL='#dde1e6'
ARROW_OUT='#8f1020'   # darker crimson: the text being replaced
ARROW_IN='#d0182c'    # accent crimson: the replacement (matches the start button)

# The shapes on the 48-unit grid, shared by the bitmaps and the SVG.
SHADOW='8,5 35,5 44,14 44,47 8,47'
PAGE='6,3 33,3 42,12 42,45 6,45'
FOLD='33,3 33,12 42,12'
ARROW_IN_SHAPE='12,15 27,15 27,9 36,18 27,27 27,21 12,21'
ARROW_OUT_SHAPE='36,30 21,30 21,24 12,33 21,42 21,36 36,36'

# render SIZE STROKE OVER
#   All coordinates are multiples of 3 grid units, so outlines and arrow
#   shafts land on whole pixels at both 48 px (1 unit = 1 px) and 32 px
#   (3 units = 2 px). STROKE is the page outline width in grid units: a crisp
#   2 px line up to 48 px, growing with the icon above. The drawing is made at
#   OVER times the grid, a whole multiple of SIZE, then box-filtered down.
render() {
    size=$1
    stroke=$2
    over=$3
    big=$((48 * over))
    $IM -size "${big}x${big}" xc:none \
        -draw "scale $over,$over
               fill #00000026 stroke none
               polygon $SHADOW" \
        -draw "scale $over,$over
               fill $PAGE_FILL stroke $PAGE_EDGE stroke-width $stroke stroke-linejoin miter
               polygon $PAGE" \
        -draw "scale $over,$over
               fill $FOLD_FILL stroke $PAGE_EDGE stroke-width $stroke stroke-linejoin miter
               polygon $FOLD" \
        -draw "scale $over,$over
               fill $ARROW_IN stroke none
               polygon $ARROW_IN_SHAPE" \
        -draw "scale $over,$over
               fill $ARROW_OUT stroke none
               polygon $ARROW_OUT_SHAPE" \
        -filter Box -resize "${size}x${size}" \
        -define png:exclude-chunks=date,time "PNG32:quorvex-${size}.png"
}

# render_16
#   At 16 px a reduced drawing turns to mush, so the small icon is placed
#   pixel by pixel on the same design (pixel centres, no antialiasing).
render_16() {
    $IM -size 16x16 xc:none +antialias \
        -draw "fill $PAGE_FILL stroke none
               rectangle 2,0 12,15 rectangle 13,3 13,15
               point 11,1 point 12,1 point 12,2" \
        -draw "fill $PAGE_EDGE stroke none
               rectangle 2,0 2,15 rectangle 2,15 13,15 rectangle 13,3 13,15
               rectangle 2,0 10,0 rectangle 10,0 10,3 rectangle 10,3 13,3
               point 11,1 point 12,2" \
        -draw "fill $FOLD_FILL stroke none point 11,2" \
        -draw "fill $ARROW_IN stroke none
               rectangle 4,5 7,6 rectangle 8,3 8,8 rectangle 9,4 9,7
               rectangle 10,5 10,6" \
        -draw "fill $ARROW_OUT stroke none
               rectangle 8,11 11,12 rectangle 7,9 7,14 rectangle 6,10 6,13
               rectangle 5,11 5,12" \
        -define png:exclude-chunks=date,time "PNG32:quorvex-16.png"
}

write_svg() {
    cat > quorvex.svg <<SVG
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <polygon points="$SHADOW" fill="#000000" fill-opacity="0.15"/>
  <polygon points="$PAGE" fill="$PAGE_FILL" stroke="$PAGE_EDGE" stroke-width="2" stroke-linejoin="miter"/>
  <polygon points="$FOLD" fill="$FOLD_FILL" stroke="$PAGE_EDGE" stroke-width="2" stroke-linejoin="miter"/>
  <polygon points="$ARROW_IN_SHAPE" fill="$ARROW_IN"/>
  <polygon points="$ARROW_OUT_SHAPE" fill="$ARROW_OUT"/>
</svg>
SVG
}

render 256 2 32
render 128 2 16
render 64 2 8
render 48 2 8
render 32 3 8
render 24 4 8
render_16
write_svg

$IM quorvex-16.png quorvex-32.png quorvex-48.png \
    -depth 8 quorvex.ico

echo "icons written to $(pwd)"
