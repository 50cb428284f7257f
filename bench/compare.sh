#!/usr/bin/env bash
# Times quorvex-cli side by side with cp, dd, sed -i, perl -pi and iconv (hyperfine), on a
# generated GBK file of the sample Chinese text, on the same text in UTF-8 and on many small
# files, and records the peak memory of each export format. The in-place editors must agree
# on the result before their times are compared.
# Each table gives every command's median wall time and CPU time (user + system, all
# threads) and both as a ratio to the table's baseline, measured in the same hyperfine run:
# cp for a file kept in its encoding (a conversion can be no faster than a copy of the
# file; dd is shown for information only: its 4 MiB blocks swing widely on virtual
# machines), iconv for the conversions, sed -i for the small files.
#   bash bench/compare.sh [RESULT.md]
#   SIZE_MIB=256 RUNS=5 SMALL_FILES=10000 BUILD=build GBK_SED=0 by default; GBK_SED=1 adds sed
#   in a GBK locale (slow); PEAK_MIB=1024 adds a peak-memory row for a file of that size;
#   BASELINE_CLI=path/to/quorvex-cli adds rows for another build (say, an earlier commit's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-256}
runs=${RUNS:-5}
small_files=${SMALL_FILES:-10000}
result=${1:-$root/build/bench-compare.md}
cli=$build/quorvex-cli

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
find_text=换
replace_text=改
hex_escapes() { printf '%s' "$1" | iconv -f UTF-8 -t GBK | od -An -tx1 | tr -d ' \n' | sed 's/../\\x&/g'; }
sed_script="s/$(hex_escapes "$find_text")/$(hex_escapes "$replace_text")/g"
quorvex="$cli --find $find_text --replace $replace_text"
baseline=${BASELINE_CLI:+$BASELINE_CLI --find $find_text --replace $replace_text}

gbk=$work/gbk.txt
utf8=$work/utf8.txt
target=$work/work.txt
"$build/quorvex-make-corpus" "$gbk" "$size"
iconv -f GBK -t UTF-8 "$gbk" > "$utf8"
echo "$(stat -c %s "$gbk") bytes of GBK text, $("$cli" --dry-run --find "$find_text" -- "$gbk" | cut -f2) occurrences of $find_text"

# The editors must agree before their times mean anything.
reference=$work/reference.txt
cp "$gbk" "$reference" && LC_ALL=C sed -i "$sed_script" "$reference"
cp "$gbk" "$target" && $quorvex "$target" > /dev/null
cmp "$reference" "$target" || { echo "quorvex-cli and sed disagree" >&2; exit 1; }
cp "$gbk" "$target" && $quorvex --export utf8 "$target" > /dev/null
iconv -f GBK -t UTF-8 "$reference" | cmp - "$target" || { echo "quorvex-cli and iconv disagree" >&2; exit 1; }
rm -f "$target" "$target.bak"

source "$root/bench/timed.sh"

: > "$result"
# The copy made by cp and iconv is removed first, so that each writes a new file as a
# conversion does rather than truncating the last one.
fresh_gbk="cp $gbk $target && rm -f $target.bak $work/copy.txt"
large=("cp" "cp $gbk $work/copy.txt"
       "dd bs=4M" "dd if=$gbk of=$work/copy.txt bs=4M status=none"
       "quorvex-cli (keep)" "$quorvex $target"
       ${baseline:+"baseline (keep)" "$baseline $target"}
       "sed -i (C locale)" "LC_ALL=C sed -i '$sed_script' $target"
       "perl -pi" "perl -pi -e '$sed_script' $target")
# sed in a GBK locale walks the text character by character, as a double-byte-aware editor
# must; the locale is built privately when the system has none.
if [ "${GBK_SED:-0}" = 1 ] && localedef -c -i zh_CN -f GBK "$work/zh_CN.GBK" > /dev/null 2>&1; then
    large+=("sed -i (zh_CN.GBK locale)" "LOCPATH=$work LC_ALL=zh_CN.GBK sed -i '$sed_script' $target")
fi
timed "$size MiB of GBK text" "$fresh_gbk" "${large[@]}"

timed "$size MiB of GBK text, to UTF-8" "$fresh_gbk" \
    "iconv GBK to UTF-8" "iconv -f GBK -t UTF-8 $gbk > $work/copy.txt" \
    "quorvex-cli --export utf8" "$quorvex --export utf8 $target" \
    ${baseline:+"baseline --export utf8" "$baseline --export utf8 $target"}

timed "The same text in UTF-8 ($(stat -c %s "$utf8") bytes), to GBK" \
    "cp $utf8 $target && rm -f $target.bak $work/copy.txt" \
    "iconv -c UTF-8 to GBK" "iconv -c -f UTF-8 -t GBK $utf8 > $work/copy.txt" \
    "quorvex-cli --export ansi" "$quorvex --export ansi $target" \
    ${baseline:+"baseline --export ansi" "$baseline --export ansi $target"}

mkdir "$work/small"
head -c 4096 "$gbk" > "$work/small.txt"
for ((i = 0; i < small_files; i++)); do cp "$work/small.txt" "$work/small/$i.txt"; done
timed "$small_files files of 4 KiB" "rm -rf $work/files && cp -r $work/small $work/files" \
    "sed -i.bak (C locale)" "LC_ALL=C sed -i.bak '$sed_script' $work/files/*.txt" \
    "quorvex-cli" "$quorvex $work/files/*.txt" \
    ${baseline:+"baseline" "$baseline $work/files/*.txt"}

peak() {  # peak FILE FORMAT: peak resident memory in MiB
    cp "$1" "$target" && rm -f "$target.bak"
    /usr/bin/time -f %M $quorvex --export "$2" "$target" 2>&1 > /dev/null | awk '{ printf "%.1f", $1 / 1024 }'
}
printf '\n### Peak resident memory (MiB)\n\n| file | keep | ansi | utf8 |\n|---|---:|---:|---:|\n' >> "$result"
printf '| %s MiB GBK | %s | %s | %s |\n' "$size" "$(peak "$gbk" keep)" "$(peak "$gbk" ansi)" "$(peak "$gbk" utf8)" >> "$result"
printf '| %s MiB of it in UTF-8 | %s | %s | %s |\n' "$size" "$(peak "$utf8" keep)" "$(peak "$utf8" ansi)" "$(peak "$utf8" utf8)" >> "$result"
if [ -n "${PEAK_MIB:-}" ]; then
    big=$work/big.txt
    for ((i = 0; i < PEAK_MIB / size; i++)); do cat "$gbk"; done > "$big"
    printf '| %s MiB GBK | %s | %s | %s |\n' "$(($(stat -c %s "$big") >> 20))" "$(peak "$big" keep)" "$(peak "$big" ansi)" "$(peak "$big" utf8)" >> "$result"
fi
cat "$result"
echo "Tables written to $result"
