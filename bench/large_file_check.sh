#!/usr/bin/env bash
# Converts one large GBK file (5 GiB by default) to UTF-8 with replacements and checks the
# result against the conversions of its pieces, cut at line ends; prints the run's time
# and peak memory.   SIZE_GIB=5 BUILD=build bash bench/large_file_check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size_gib=${SIZE_GIB:-5}
cli="$build/quorvex-cli --find 换 --replace 改 --export utf8"
export LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-large.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/quorvex-make-corpus" "$work/part.txt" 256
for ((i = 0; i < size_gib * 4; i++)); do cat "$work/part.txt"; done > "$work/whole.txt"
rm "$work/part.txt"
mkdir "$work/pieces"
split -C 1G -d "$work/whole.txt" "$work/pieces/piece."
echo "$(stat -c %s "$work/whole.txt") bytes in one file, $(ls "$work/pieces" | wc -l) pieces"

/usr/bin/time -f "whole file: %e s, peak %M KB" $cli "$work/whole.txt" > /dev/null
rm "$work/whole.txt.bak"
for piece in "$work"/pieces/piece.*; do
    $cli "$piece" > /dev/null
    rm "$piece.bak"
done
cat "$work"/pieces/piece.* | cmp - "$work/whole.txt"
echo "the whole file's conversion equals its pieces' conversions ($(stat -c %s "$work/whole.txt") bytes)"
