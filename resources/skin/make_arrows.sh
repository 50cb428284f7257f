#!/bin/sh
# Regenerates the small arrow glyphs the skin draws in combo box drop-down
# buttons and scroll bar buttons. Once a style sheet takes over those
# sub-controls Qt no longer paints the native arrows, so the skin supplies
# its own images (loaded from :/skin/...).
#
# Each arrow is a solid 7x4 (or 4x7) pixel triangle, placed on whole pixels
# with antialiasing off so it stays sharp at 96 dpi. "-off" variants are
# used by disabled controls. Each also has an "@2x" image, every pixel
# doubled, which Qt picks at scale factors above 1, so the arrow stays
# sharp there instead of being stretched.
#
# Requires ImageMagick 6 or 7 ("convert" or "magick").
set -eu

cd "$(dirname "$0")"

if command -v magick >/dev/null 2>&1; then
    IM="magick"
else
    IM="convert"
fi

ON='#4a515a'
OFF='#b4bac2'

# arrow NAME WIDTHxHEIGHT COLOUR RECTANGLES
arrow() {
    $IM -size "$2" xc:none +antialias -draw "fill $3 stroke none $4" \
        -define png:exclude-chunks=date,time "PNG32:$1.png"
    $IM "$1.png" -scale 200% -define png:exclude-chunks=date,time "PNG32:$1@2x.png"
}

DOWN='rectangle 0,0 6,0 rectangle 1,1 5,1 rectangle 2,2 4,2 point 3,3'
UP='point 3,0 rectangle 2,1 4,1 rectangle 1,2 5,2 rectangle 0,3 6,3'
RIGHT='rectangle 0,0 0,6 rectangle 1,1 1,5 rectangle 2,2 2,4 point 3,3'
LEFT='point 0,3 rectangle 1,2 1,4 rectangle 2,1 2,5 rectangle 3,0 3,6'

arrow arrow-down      7x4 "$ON"  "$DOWN"
arrow arrow-down-off  7x4 "$OFF" "$DOWN"
arrow arrow-up        7x4 "$ON"  "$UP"
arrow arrow-up-off    7x4 "$OFF" "$UP"
arrow arrow-right     4x7 "$ON"  "$RIGHT"
arrow arrow-right-off 4x7 "$OFF" "$RIGHT"
arrow arrow-left      4x7 "$ON"  "$LEFT"
arrow arrow-left-off  4x7 "$OFF" "$LEFT"

echo "arrows written to $(pwd)"
