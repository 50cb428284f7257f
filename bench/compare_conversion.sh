#!/usr/bin/env bash
# Times quorvex-cli's export conversions beside iconv on the same generated Chinese text:
# GBK to UTF-8 (--export utf8) and UTF-8 with mark to GBK (--export ansi), with hyperfine.
#   bash bench/compare_conversion.sh [RESULT.md]     (SIZE_MIB=256 RUNS=5 BUILD=build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-256}
runs=${RUNS:-5}
result=${1:-$build/bench-conversion.md}
cli=$build/quorvex-cli

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-conversion.XXXXXX")
trap 'rm -rf "$work"' EXIT
gbk=$work/gbk.txt
utf8=$work/utf8.txt
target=$work/work.txt
"$build/quorvex-make-corpus" "$gbk" "$size"
# The mark makes quorvex-cli read the file as UTF-8.
{ printf '\xEF\xBB\xBF'; iconv -f GBK -t UTF-8 "$gbk"; } > "$utf8"

export LC_ALL=C.UTF-8
# The converted files must agree before their times mean anything.
cp "$gbk" "$target" && "$cli" --find 换 --replace 换 --export utf8 "$target" > /dev/null
cmp <(tail -c +4 "$utf8") "$target" ||
    { echo "quorvex-cli and iconv disagree on GBK to UTF-8" >&2; exit 1; }
cp "$utf8" "$target" && "$cli" --find 换 --replace 换 --export ansi "$target" > /dev/null
cmp "$gbk" "$target" || { echo "quorvex-cli and iconv disagree on UTF-8 to GBK" >&2; exit 1; }

# One --prepare per command, in order: the files quorvex-cli rewrites are put back first.
hyperfine --warmup 1 --runs "$runs" --export-markdown "$result" \
    --prepare true -n "iconv -f GBK -t UTF-8" "iconv -f GBK -t UTF-8 $gbk > $work/out.txt" \
    --prepare "cp $gbk $target && rm -f $target.bak" -n "quorvex-cli --export utf8" \
    "$cli --find 换 --replace 改 --export utf8 $target" \
    --prepare true -n "iconv -c -f UTF-8 -t GBK" "iconv -c -f UTF-8 -t GBK $utf8 > $work/out.txt" \
    --prepare "cp $utf8 $target && rm -f $target.bak" -n "quorvex-cli --export ansi" \
    "$cli --find 换 --replace 改 --export ansi $target"
echo "Table written to $result"
