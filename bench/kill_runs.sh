#!/usr/bin/env bash
# Kills quorvex-cli -j 4 with SIGKILL at random moments of a tree run and counts, after each
# kill: files lost (neither their old content nor their new content in full), files
# replaced twice, a converted file without its backup, and files left under a temporary
# name; then lets a later run walk the tree (one that finds nothing to replace) and counts
# what is still left under a temporary name.
#   bash bench/kill_runs.sh      KILLS=200 FILES=300 BUILD=build by default
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
kills=${KILLS:-200}
files=${FILES:-300}
work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
cli=$build/quorvex-cli

# 中 in GBK is D6 D0; each replacement doubles it into 中文 (D6 D0 CE C4), so a file
# replaced twice shows.
mkdir "$work/template"
for ((i = 0; i < files; i++)); do
    folder=$work/template/f$((i % 8))
    mkdir -p "$folder"
    if ((i % 75 == 0)); then size=4000000; else size=16000; fi
    head -c "$size" /dev/zero | tr '\0' 'x' | sed 's/xxxxxxxx/\xd6\xd0abcdef/g' > "$folder/$i.txt"
done
(cd "$work/template" && find . -name '*.txt' -exec sh -c \
    'sed "s/\xd6\xd0/\xd6\xd0\xce\xc4/g" "$1" > "$1.expected"' _ {} \; )

lost=0 twice=0 no_backup=0 stray_after_kill=0 stray_after_rerun=0 converted_total=0
for ((k = 0; k < kills; k++)); do
    rm -rf "$work/tree" && cp -a "$work/template" "$work/tree"
    find "$work/tree" -name '*.expected' -delete
    "$cli" -j 4 --find 中 --replace 中文 "$work/tree" > /dev/null 2>&1 &
    pid=$!
    sleep "0.$((RANDOM % 60))"
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    while IFS= read -r -d '' file; do
        relative=${file#"$work/tree/"}
        if cmp -s "$file" "$work/template/$relative"; then
            continue
        elif cmp -s "$file" "$work/template/$relative.expected"; then
            converted_total=$((converted_total + 1))
            cmp -s "$file.bak" "$work/template/$relative" || no_backup=$((no_backup + 1))
        elif sed 's/\xd6\xd0\xce\xc4\xce\xc4/X/' "$file" | grep -q X; then
            twice=$((twice + 1))
        else
            lost=$((lost + 1))
        fi
    done < <(find "$work/tree" -name '*.txt' -print0)
    stray_after_kill=$((stray_after_kill + $(find "$work/tree" -name '.quorvex-*' | wc -l)))
    "$cli" --find 未找到的词 --replace x "$work/tree" > /dev/null 2>&1 || true
    stray_after_rerun=$((stray_after_rerun + $(find "$work/tree" -name '.quorvex-*' | wc -l)))
done
echo "kills: $kills; files converted before a kill: $converted_total"
echo "lost: $lost; replaced twice: $twice; converted without backup: $no_backup"
echo "left under a temporary name: $stray_after_kill after the kills, $stray_after_rerun after a later run"
