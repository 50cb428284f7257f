#!/usr/bin/env bash
# Kills quorvex-cli -j 4 with SIGKILL at random moments of a tree run and counts, after each
# kill, over every file the tree had: files lost (gone, or neither their old content nor
# their new content in full), files replaced twice, a converted file without its backup
# (or with a backup that is not its old content), and every other name found in the tree
# (stray): files under a temporary name, NAME.edited-XXXXXX, anything else. A backup beside
# a file left as it was (the kill fell between the backup and the exchange) is counted on
# its own line: it is harmless when it holds the old content, lost otherwise. Then a later
# run walks the tree (one that finds nothing to replace) and what is still stray is counted.
# The moments are drawn evenly over the length of an uninterrupted run, measured first; a
# kill that came after the run had ended is counted apart and says nothing.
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
# replaced twice shows (D6 D0 CE C4 CE C4).
mkdir "$work/template" "$work/expected"
for ((i = 0; i < files; i++)); do
    folder=f$((i % 8))
    mkdir -p "$work/template/$folder" "$work/expected/$folder"
    if ((i % 75 == 0)); then size=4000000; else size=16000; fi
    head -c "$size" /dev/zero | tr '\0' 'x' | sed 's/xxxxxxxx/\xd6\xd0abcdef/g' \
        > "$work/template/$folder/$i.txt"
    sed 's/\xd6\xd0/\xd6\xd0\xce\xc4/g' "$work/template/$folder/$i.txt" \
        > "$work/expected/$folder/$i.txt"
done
declare -A old_hash new_hash
while read -r hash path; do old_hash[${path#./}]=$hash; done \
    < <(cd "$work/template" && find . -type f -print0 | xargs -0 sha256sum)
while read -r hash path; do new_hash[${path#./}]=$hash; done \
    < <(cd "$work/expected" && find . -type f -print0 | xargs -0 sha256sum)

now_us() { echo $(($(date +%s%N) / 1000)); }

# The length of an uninterrupted run, launched and waited for as the killed ones are: the
# median of five.
durations=()
for ((r = 0; r < 5; r++)); do
    rm -rf "$work/tree" && cp -a "$work/template" "$work/tree"
    start=$(now_us)
    "$cli" -j 4 --find 中 --replace 中文 "$work/tree" > /dev/null 2>&1 &
    wait $!
    durations+=($(($(now_us) - start)))
done
run_us=$(printf '%s\n' "${durations[@]}" | sort -n | sed -n 3p)

lost=0 twice=0 no_backup=0 converted_total=0 landed=0 after_end=0
backup_kept_old=0 backup_wrong=0
stray_temporary=0 stray_edited=0 stray_other=0 stray_after_rerun=0
for ((k = 0; k < kills; k++)); do
    rm -rf "$work/tree" && cp -a "$work/template" "$work/tree"
    moment=$((((RANDOM << 15) | RANDOM) % (run_us + 1)))
    "$cli" -j 4 --find 中 --replace 中文 "$work/tree" > /dev/null 2>&1 &
    pid=$!
    sleep "$(printf '%d.%06d' $((moment / 1000000)) $((moment % 1000000)))"
    kill -KILL "$pid" 2> /dev/null || true
    status=0
    wait "$pid" 2> /dev/null || status=$?
    if ((status == 137)); then landed=$((landed + 1)); else after_end=$((after_end + 1)); fi

    declare -A seen=()
    while read -r hash path; do seen[${path#./}]=$hash; done \
        < <(cd "$work/tree" && find . -type f -print0 | xargs -0 -r sha256sum)
    for relative in "${!old_hash[@]}"; do
        got=${seen[$relative]:-}
        backup=${seen[$relative.bak]:-}
        unset "seen[$relative]" "seen[$relative.bak]"
        if [[ -z $got ]]; then
            lost=$((lost + 1))
        elif [[ $got == "${old_hash[$relative]}" ]]; then
            if [[ $backup == "${old_hash[$relative]}" ]]; then
                backup_kept_old=$((backup_kept_old + 1))
            elif [[ -n $backup ]]; then
                backup_wrong=$((backup_wrong + 1))
            fi
        elif [[ $got == "${new_hash[$relative]}" ]]; then
            converted_total=$((converted_total + 1))
            [[ $backup == "${old_hash[$relative]}" ]] || no_backup=$((no_backup + 1))
        elif LC_ALL=C grep -qa $'\xd6\xd0\xce\xc4\xce\xc4' "$work/tree/$relative"; then
            twice=$((twice + 1))
        else
            lost=$((lost + 1))
        fi
    done
    for name in "${!seen[@]}"; do
        case ${name##*/} in
            .quorvex-*) stray_temporary=$((stray_temporary + 1)) ;;
            *.edited-*) stray_edited=$((stray_edited + 1)) ;;
            *) stray_other=$((stray_other + 1)) ;;
        esac
    done
    unset seen
    "$cli" --find 未找到的词 --replace x "$work/tree" > /dev/null 2>&1 || true
    left=$(cd "$work/tree" && find . -type f ! -name '*.txt' ! -name '*.txt.bak' | wc -l)
    stray_after_rerun=$((stray_after_rerun + left))
done
echo "uninterrupted run: $((run_us / 1000)) ms (median of 5); kills: $kills, $landed during" \
    "the run, $after_end after it had ended"
echo "files converted before a kill: $converted_total"
echo "lost: $lost; replaced twice: $twice; converted without its backup: $no_backup"
echo "stray after the kills: $stray_temporary under a temporary name, $stray_edited" \
    "NAME.edited-*, $stray_other other; after a later run: $stray_after_rerun"
echo "backup beside a file left as it was: $backup_kept_old holding its old content," \
    "$backup_wrong holding something else"
