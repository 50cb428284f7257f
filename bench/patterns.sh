#!/usr/bin/env bash
# Times a pattern with a capture (的(\p{Han}) -> 之$1) side by side (hyperfine): quorvex-cli
# --regex against sd in place on UTF-8 text, and against iconv | sd | iconv on GBK text;
# each pair must agree on the result before its times are compared. Records the peak memory
# of the pattern runs, and literal text with -i against the plain path.
#   bash bench/patterns.sh [RESULT.md]
#   SIZE_MIB=256 RUNS=5 BUILD=build by default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-256}
runs=${RUNS:-5}
result=${1:-$root/build/bench-patterns.md}
cli=$build/quorvex-cli
command -v sd > /dev/null || { echo "sd is missing: apt-get install sd" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
pattern='的(\p{Han})'
replacement='之$1'

gbk=$work/gbk.txt
utf8=$work/utf8.txt
target=$work/work.txt
"$build/quorvex-make-corpus" "$gbk" "$size"
iconv -f GBK -t UTF-8 "$gbk" > "$utf8"
quorvex="$cli --regex --find '$pattern' --replace '$replacement'"
echo "$(stat -c %s "$utf8") bytes of UTF-8, $(eval "$cli --dry-run --regex --find '$pattern' -- $utf8" | cut -f2) matches"

# Both must write the same before their times mean anything.
cp "$utf8" "$work/sd.txt" && sd "$pattern" "$replacement" "$work/sd.txt"
cp "$utf8" "$target" && eval "$quorvex $target" > /dev/null
cmp "$work/sd.txt" "$target" || { echo "quorvex-cli and sd disagree on UTF-8" >&2; exit 1; }
iconv -f GBK -t UTF-8 "$gbk" | sd "$pattern" "$replacement" | iconv -f UTF-8 -t GBK > "$work/sd.txt"
cp "$gbk" "$target" && eval "$quorvex $target" > /dev/null
cmp "$work/sd.txt" "$target" || { echo "quorvex-cli and iconv | sd | iconv disagree on GBK" >&2; exit 1; }
rm -f "$target.bak" "$work/sd.txt"

source "$root/bench/timed.sh"
: > "$result"
timed "$size MiB of UTF-8 text, $pattern -> $replacement in place" \
    "cp $utf8 $target && rm -f $target.bak" \
    "sd" "sd '$pattern' '$replacement' $target" \
    "quorvex-cli --regex" "$quorvex $target"
timed "The same text in GBK ($(stat -c %s "$gbk") bytes)" \
    "cp $gbk $target && rm -f $target.bak $work/copy.txt" \
    "iconv, sd, iconv (a pipe)" "iconv -f GBK -t UTF-8 $gbk | sd '$pattern' '$replacement' | iconv -f UTF-8 -t GBK > $work/copy.txt" \
    "quorvex-cli --regex" "$quorvex $target"
timed "Literal text on the GBK file: on bytes, and with -i (a pattern)" \
    "cp $gbk $target && rm -f $target.bak" \
    "quorvex-cli --find 换" "$cli --find 换 --replace 改 $target" \
    "quorvex-cli -i --find 换" "$cli -i --find 换 --replace 改 $target"

peak() {  # peak FILE: peak resident memory in MiB of the pattern run
    cp "$1" "$target" && rm -f "$target.bak"
    /usr/bin/time -f %M "$cli" --regex --find "$pattern" --replace "$replacement" "$target" 2>&1 > /dev/null |
        awk '{ printf "%.1f", $1 / 1024 }'
}
printf '\n### Peak resident memory (MiB)\n\n| file | --regex |\n|---|---:|\n| %s MiB UTF-8 | %s |\n| %s MiB GBK | %s |\n' \
    "$size" "$(peak "$utf8")" "$size" "$(peak "$gbk")" >> "$result"
cat "$result"
