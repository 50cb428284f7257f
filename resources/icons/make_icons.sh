#!/bin/sh
# Regenerates the Quorvex application icon (MAINICON) from drawing commands.
#
# The artwork is laid out on a 48x48 unit grid: a white page with a folded
# top-right corner and two crimson arrows running in opposite directions
# (text going out, replacement coming in). The 48 and 32 px sizes are
# rendered at 8x and box-filtered down; the 16 px size is drawn on the pixel
# grid directly.
#
# Output (next to this script):
#   quorvex-16.png, quorvex-32.png, quorvex-48.png  (32-bit RGBA)
#   quorvex.ico                                     (16/32/48, 32 bpp)
#
# Requires ImageMagick 6 or 7 ("convert" or "magick").
set -eu

cd "$(dirname "$0")"

if command -v magick >/dev/null 2>&1; then
    IM="magick"
else
    IM="convert"
fi

OVER=8          # supersampling factor

PAGE_FILL='#ffffff'
PAGE_EDGE='#5f6670'
FOLD_FILL='#dde1e6'
ARROW_OUT='#8f1020'   # darker crimson: the text being replaced
ARROW_IN='#d0182c'    # accent crimson: the replacement (matches the start button)

# render SIZE STROKE
#   All coordinates are multiples of 3 grid units, so outlines and arrow
#   shafts land on whole pixels at both 48 px (1 unit = 1 px) and 32 px
#   (3 units = 2 px). STROKE is the page outline width in grid units and is
#   chosen per size to give a crisp 2 px line.
render() {
    size=$1
    stroke=$2
    big=$((48 * OVER))
    $IM -size "${big}x${big}" xc:none \
        -draw "scale $OVER,$OVER
               fill #00000026 stroke none
               polygon 8,5 35,5 44,14 44,47 8,47" \
        -draw "scale $OVER,$OVER
               fill $PAGE_FILL stroke $PAGE_EDGE stroke-width $stroke stroke-linejoin miter
               polygon 6,3 33,3 42,12 42,45 6,45" \
        -draw "scale $OVER,$OVER
               fill $FOLD_FILL stroke $PAGE_EDGE stroke-width $stroke stroke-linejoin miter
               polygon 33,3 33,12 42,12" \
        -draw "scale $OVER,$OVER
               fill $ARROW_IN stroke none
               polygon 12,15 27,15 27,9 36,18 27,27 27,21 12,21" \
        -draw "scale $OVER,$OVER
               fill $ARROW_OUT stroke none
               polygon 36,30 21,30 21,24 12,33 21,42 21,36 36,36" \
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

render 48 2
render 32 3
render_16

$IM quorvex-16.png quorvex-32.png quorvex-48.png \
    -depth 8 quorvex.ico

echo "icons written to $(pwd)"
