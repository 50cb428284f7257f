#!/usr/bin/env bash
# Times quorvex-cli beside cp, sed -i, perl -pi and iconv on a generated GBK file of the
# sample Chinese text, with hyperfine, and checks that the in-place editors agree.
#   bash bench/compare.sh [RESULT.md]     (SIZE_MIB=256 RUNS=5 BUILD=build by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-256}
runs=${RUNS:-5}
result=${1:-$root/build/bench-compare.md}
cli=$build/quorvex-cli

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
pristine=$work/pristine.txt
target=$work/work.txt
"$build/quorvex-make-corpus" "$pristine" "$size"

export LC_ALL=C.UTF-8
find_text=换
replace_text=改
hex_escapes() { printf '%s' "$1" | iconv -f UTF-8 -t GBK | od -An -tx1 | tr -d ' \n' | sed 's/../\\x&/g'; }
find_gbk=$(hex_escapes "$find_text")
replace_gbk=$(hex_escapes "$replace_text")
occurrences=$("$cli" --dry-run --find "$find_text" -- "$pristine" | cut -f2)
echo "$(stat -c %s "$pristine") bytes of GBK text, $occurrences occurrences of $find_text ($find_gbk)"

sed_script="s/$find_gbk/$replace_gbk/g"
commands=(
    "cp" "cp $pristine $work/copy.txt"
    "quorvex-cli (keep)" "$cli --find $find_text --replace $replace_text $target"
    "quorvex-cli --export utf8" "$cli --find $find_text --replace $replace_text --export utf8 $target"
    "sed -i (C locale)" "LC_ALL=C sed -i '$sed_script' $target"
    "perl -pi" "perl -pi -e '$sed_script' $target"
    "iconv GBK to UTF-8" "iconv -f GBK -t UTF-8 $pristine > $work/utf8.txt"
)
# sed in a GBK locale walks the text character by character, as a double-byte-aware
# editor must; build the locale privately when the system has none.
mkdir -p "$work/locale"
if localedef -c -i zh_CN -f GBK "$work/locale/zh_CN.GBK" > /dev/null 2>&1; then
    commands+=("sed -i (zh_CN.GBK locale)"
               "LOCPATH=$work/locale LC_ALL=zh_CN.GBK sed -i '$sed_script' $target")
fi

# The editors must agree on the result before their times mean anything.
reference=$work/reference.txt
cp "$pristine" "$reference" && LC_ALL=C sed -i "$sed_script" "$reference"
cp "$pristine" "$target" && "$cli" --find "$find_text" --replace "$replace_text" "$target" > /dev/null
cmp "$reference" "$target" || { echo "quorvex-cli and sed disagree" >&2; exit 1; }
rm -f "$target.bak"

args=()
for ((i = 0; i < ${#commands[@]}; i += 2)); do
    args+=(-n "${commands[i]}" "${commands[i + 1]}")
done
hyperfine --warmup 1 --runs "$runs" --prepare "cp $pristine $target && rm -f $target.bak" \
    --export-markdown "$result" "${args[@]}"
echo "Table written to $result"
