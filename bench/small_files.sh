#!/usr/bin/env bash
# Times quorvex-cli on many small GBK files beside sed -i.bak (and, with BASELINE_CLI, an
# earlier build), in interleaved rounds: each round copies the files afresh for every
# command and times only the command, so that the disk's write-back of one command's files
# falls on the next round's copy, never on another command's time. Prints each command's
# median and its ratio to sed.
#   bash bench/small_files.sh            FILES=10000 ROUNDS=9 BUILD=build SYNC=1 by default
#   SYNC=0 leaves the copy's write-back running into the command, as when files were just
#   written: then how each command provokes the disk to write shows in its time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
files=${FILES:-10000}
rounds=${ROUNDS:-9}
work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-small.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

"$build/quorvex-make-corpus" "$work/gbk.txt" 1
mkdir "$work/source"
head -c 4096 "$work/gbk.txt" > "$work/one.txt"
for ((i = 0; i < files; i++)); do cp "$work/one.txt" "$work/source/$i.txt"; done
sed_script="s/$(printf '换' | iconv -f UTF-8 -t GBK | od -An -tx1 | tr -d ' \n' | sed 's/../\\x&/g')/$(printf '改' | iconv -f UTF-8 -t GBK | od -An -tx1 | tr -d ' \n' | sed 's/../\\x&/g')/g"

names=("quorvex-cli" "sed -i.bak")
commands=("$build/quorvex-cli --find 换 --replace 改 FILES"
          "env LC_ALL=C sed -i.bak $sed_script FILES")
if [ -n "${BASELINE_CLI:-}" ]; then
    names+=("baseline")
    commands+=("$BASELINE_CLI --find 换 --replace 改 FILES")
fi

declare -A times
for ((round = 0; round < rounds; round++)); do
    for i in "${!commands[@]}"; do
        rm -rf "$work/files" && cp -r "$work/source" "$work/files"
        [ "${SYNC:-1}" = 0 ] || sync
        read -ra words <<< "${commands[$i]/FILES/}"
        start=$(date +%s%N)
        "${words[@]}" "$work"/files/*.txt > /dev/null
        times[$i]+="$(( ($(date +%s%N) - start) / 1000000 )) "
    done
done

median() { tr ' ' '\n' <<< "$1" | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
sed_median=$(median "${times[1]}")
printf '%s files of 4 KiB, %s interleaved rounds (median ms, ratio to sed -i.bak)\n' "$files" "$rounds"
for i in "${!commands[@]}"; do
    m=$(median "${times[$i]}")
    printf '  %-12s %6s ms  %s x   [%s]\n' "${names[$i]}" "$m" "$(awk -v a="$m" -v b="$sed_median" 'BEGIN { printf "%.2f", a / b }')" "${times[$i]% }"
done
