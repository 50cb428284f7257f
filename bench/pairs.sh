#!/usr/bin/env bash
# Times quorvex-cli with 1,000 pairs beside the same run with one pair, on the generated GBK
# corpus, and beside `LC_ALL=C sed -i` with the same 1,000 expressions (GBK bytes) on a
# smaller file, scaled to the large one: sed takes minutes per GiB with that many.
# The texts are every run of 2 to 6 Chinese characters of bench/sample_zh.txt, the
# first 1,000 distinct ones, each replaced by itself reversed; they nest and overlap, and
# one starts nearly everywhere. sed applies its expressions one after the other, so its
# result differs where texts overlap; only the times are compared.
#   bash bench/pairs.sh [RESULT.md]     SIZE_MIB=256 SED_MIB=16 RUNS=3 BUILD=build
#   BASELINE_CLI=path/to/quorvex-cli adds its rows to the large file's table (say, an earlier
#   commit's build), run in the same hyperfine run so that both see the same machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-256}
sed_size=${SED_MIB:-16}
runs=${RUNS:-3}
result=${1:-$root/build/bench-pairs.md}
cli=$build/quorvex-cli

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-pairs.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

python3 - "$root/bench/sample_zh.txt" "$work/pairs.tsv" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
runs = re.findall(r"[\u4e00-\u9fff]+", text)
words = []
for length in (2, 3, 4, 5, 6):
    for run in runs:
        for start in range(len(run) - length + 1):
            word = run[start:start + length]
            if word not in words and len(words) < 1000:
                words.append(word)
assert len(words) == 1000, len(words)
with open(sys.argv[2], "w", encoding="utf-8") as out:
    for word in words:
        out.write(f"{word}\t{word[::-1]}\n")
PY
# The same pairs as sed expressions on GBK bytes, every byte escaped.
iconv -f UTF-8 -t GBK "$work/pairs.tsv" | LC_ALL=C awk -F '\t' '
    function escaped(s,   out, i) { out = ""; for (i = 1; i <= length(s); i++) out = out sprintf("\\x%02x", ord[substr(s, i, 1)]); return out }
    BEGIN { for (i = 0; i < 256; i++) ord[sprintf("%c", i)] = i }
    { printf "s/%s/%s/g\n", escaped($1), escaped($2) }' > "$work/pairs.sed"

gbk=$work/gbk.txt
small=$work/small.txt
target=$work/work.txt
"$build/quorvex-make-corpus" "$gbk" "$size"
"$build/quorvex-make-corpus" "$small" "$sed_size"
echo "$(wc -l < "$work/pairs.sed") expressions; $size MiB: $("$cli" --dry-run --pairs "$work/pairs.tsv" -- "$gbk" | cut -f2) replacements with the pairs, $("$cli" --dry-run --find 换 -- "$gbk" | cut -f2) with one"

baseline_rows=()
if [[ -n ${BASELINE_CLI:-} ]]; then
    echo "baseline: $("$BASELINE_CLI" --dry-run --pairs "$work/pairs.tsv" -- "$gbk" | cut -f2) replacements with the pairs"
    baseline_rows=(-n "baseline, 1 pair, $size MiB" "$BASELINE_CLI --find 换 --replace 改 $target"
        -n "baseline, 1,000 pairs, $size MiB" "$BASELINE_CLI --pairs $work/pairs.tsv $target")
fi
hyperfine --warmup 1 --runs "$runs" --export-markdown "$work/large.md" \
    --prepare "cp $gbk $target && rm -f $target.bak" \
    -n "quorvex-cli, 1 pair, $size MiB" "$cli --find 换 --replace 改 $target" \
    -n "quorvex-cli, 1,000 pairs, $size MiB" "$cli --pairs $work/pairs.tsv $target" \
    "${baseline_rows[@]}"
hyperfine --warmup 1 --runs "$runs" --export-markdown "$work/small.md" \
    --prepare "cp $small $target && rm -f $target.bak" \
    -n "quorvex-cli, 1,000 pairs, $sed_size MiB" "$cli --pairs $work/pairs.tsv $target" \
    -n "LC_ALL=C sed -i, 1,000 expressions, $sed_size MiB" "LC_ALL=C sed -i -f $work/pairs.sed $target"
{
    printf '### %s MiB GBK\n\n' "$size"
    cat "$work/large.md"
    printf '\n### %s MiB GBK (sed scaled to %s MiB: times %s)\n\n' "$sed_size" "$size" "$((size / sed_size))"
    cat "$work/small.md"
} > "$result"
cat "$result"
