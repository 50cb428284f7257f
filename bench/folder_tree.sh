#!/usr/bin/env bash
# Times quorvex-cli over a folder tree beside ripgrep and sed, in interleaved rounds: each
# round copies the tree afresh for every command and times only the command. Two cases:
#   replace:   quorvex-cli FOLDER   vs   rg -l -0 -F TEXT FOLDER | xargs -0 -r sed -i.bak
#   not found: quorvex-cli FOLDER   vs   rg -l -F TEXT FOLDER   (a text no file holds)
# Prints each command's median wall time and peak memory, the ratios, and checks that the
# run touched nothing ignored, hidden or binary.
#   bash bench/folder_tree.sh     FILES=20000 FOLDERS=400 ROUNDS=5 (or RUNS=5) BUILD=build by default
#   EXTRA="-j 1" passes further options to quorvex-cli; BASELINE_CLI=path/to/quorvex-cli times
#   another build (say, an earlier commit's) in the same rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
rounds=${ROUNDS:-${RUNS:-5}}  # RUNS is taken too, as the other bench scripts name it
work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-tree.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
find_text=旧接口
new_text=新接口
absent_text=未找到的词
read -ra extra <<< "${EXTRA:-}"

"$build/quorvex-make-tree" "$work/source" "$find_text" "${FILES:-20000}" "${FOLDERS:-400}"
git -C "$work/source" init -q

names=("quorvex-cli replace" "rg | xargs sed -i.bak" "quorvex-cli not found" "rg -l")
quorvex="$build/quorvex-cli ${EXTRA:-}"
commands=(
    "$quorvex --find $find_text --replace $new_text TREE"
    "rg -l -0 -F $find_text TREE | xargs -0 -r sed -i.bak s/$find_text/$new_text/g"
    "$quorvex --find $absent_text --replace $new_text TREE"
    "rg -l -F $absent_text TREE"
)
if [ -n "${BASELINE_CLI:-}" ]; then
    names+=("baseline replace" "baseline not found")
    commands+=(
        "$BASELINE_CLI ${EXTRA:-} --find $find_text --replace $new_text TREE"
        "$BASELINE_CLI ${EXTRA:-} --find $absent_text --replace $new_text TREE"
    )
fi

declare -A times memory
for ((round = 0; round < rounds; round++)); do
    for i in "${!commands[@]}"; do
        rm -rf "$work/tree" && cp -a "$work/source" "$work/tree"
        sync
        start=$(date +%s%N)
        /usr/bin/time -f %M -o "$work/memory" bash -c "${commands[$i]//TREE/$work/tree}" \
            > /dev/null 2> "$work/stderr" || true
        times[$i]+="$(( ($(date +%s%N) - start) / 1000000 )) "
        memory[$i]+="$(tail -n 1 "$work/memory") "
    done
done

# What the walk must leave alone: build/ (ignored), .git, binary files.
rm -rf "$work/tree" && cp -a "$work/source" "$work/tree"
"$build/quorvex-cli" "${extra[@]}" --find "$find_text" --replace "$new_text" "$work/tree" > /dev/null 2>&1
untouched=ok
for part in build .git; do
    diff -r "$work/source/$part" "$work/tree/$part" > /dev/null || untouched="CHANGED: $part"
done
while IFS= read -r -d '' binary; do
    cmp -s "$binary" "$work/tree/${binary#"$work/source/"}" || untouched="CHANGED: $binary"
done < <(find "$work/source/src" -name '*.dat' -print0)
[ -z "$(find "$work/tree/build" "$work/tree/.git" -name '*.bak')" ] || untouched="backups in build/ or .git"

median() { tr ' ' '\n' <<< "$1" | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%s files in %s folders, %s interleaved rounds (median ms; peak KiB)\n' \
    "${FILES:-20000}" "${FOLDERS:-400}" "$rounds"
for i in "${!commands[@]}"; do
    printf '  %-24s %6s ms  %7s KiB   [%s]\n' "${names[$i]}" "$(median "${times[$i]}")" \
        "$(median "${memory[$i]}")" "${times[$i]% }"
done
printf '  replace:   %s x rg | xargs sed (goal <= 1.0)\n' \
    "$(ratio "$(median "${times[0]}")" "$(median "${times[1]}")")"
printf '  not found: %s x rg -l (goal <= 1.5)\n' \
    "$(ratio "$(median "${times[2]}")" "$(median "${times[3]}")")"
if [ -n "${BASELINE_CLI:-}" ]; then
    printf '  baseline: replace %s x, not found %s x this build\n' \
        "$(ratio "$(median "${times[4]}")" "$(median "${times[0]}")")" \
        "$(ratio "$(median "${times[5]}")" "$(median "${times[2]}")")"
fi
printf '  ignored, hidden and binary files: %s\n' "$untouched"
