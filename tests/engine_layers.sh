#!/usr/bin/env bash
# The engine's layers: no Qt header in its sources, no Qt symbol in its archives, no Qt
# library in a program that links only the engine, and every include of an engine header
# goes to the same layer or one below it (base < text < search, files; files < walk;
# search, files < pump < diff; walk, diff < run; search and files know nothing of each
# other, walk nothing of search, pump or diff, and pump nothing of walk).
#   engine_layers.sh SOURCES PROGRAM ARCHIVE...
set -u
sources=$1
engine_only_program=$2
shift 2
status=0
grep -rnE '#include\s*[<"]Q[A-Za-z]|#include\s*[<"]qt' "$sources"
case $? in
    0) echo "engine sources include Qt headers"; status=1 ;;
    1) ;;
    *) echo "cannot read the engine sources in $sources"; status=1 ;;
esac
for archive in "$@"; do
    if nm -C "$archive" | grep -E '\bQ[A-Z][A-Za-z]+::|\bqt_|\bQString\b'; then
        echo "$archive refers to Qt symbols"; status=1
    fi
done
if ldd "$engine_only_program" | grep -i 'libQt'; then
    echo "a program built on the engine alone links Qt"; status=1
fi
nm "$@" 2>/dev/null | grep -q ' T .*StreamReplacer' || { echo "engine archives look empty"; status=1; }
ldd "$engine_only_program" | grep -q 'libicuuc' ||
    { echo "no libraries listed for $engine_only_program"; status=1; }

# What each layer may include besides itself.
declare -A below=([base]="" [text]="base" [search]="base text" [files]="base text"
                  [walk]="base text files" [pump]="base text search files"
                  [diff]="base text search files pump"
                  [run]="base text search files walk pump diff")
checked=0
for layer in "${!below[@]}"; do
    [ -d "$sources/$layer" ] || { echo "no layer $layer in $sources"; status=1; continue; }
    while IFS= read -r line; do
        file=${line%%:*}
        included=$(sed -E 's/.*#include\s*["<]([^">]*)[">].*/\1/' <<<"$line")
        target=${included%%/*}
        # <...> names a system or library header, unless it names a layer of the engine.
        if [[ $line =~ \#include[[:space:]]*\< ]] && [ -z "${below[$target]+set}" ]; then
            continue
        fi
        checked=$((checked + 1))
        if [ "$target" = "$included" ]; then
            echo "$file: \"$included\" is not named by its layer"; status=1
        elif [ "$target" != "$layer" ] && ! grep -qw "$target" <<<"${below[$layer]}"; then
            echo "$file: layer $layer includes $included"; status=1
        fi
    done < <(grep -rHE '#include\s*["<]' "$sources/$layer")
done
[ "$checked" -gt 0 ] || { echo "no includes found under $sources"; status=1; }
exit $status
