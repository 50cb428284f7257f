#!/usr/bin/env bash
# Times quorvex-cli --diff beside the conversion it shows, on the generated GBK corpus
# (one line in three changes, so the diff is one hunk as long as the file), with
# farm-bench --vs: the ratio is taken pair by pair, and peak memory comes from the same runs.
#   keep:  the diff (换 → 改) against a conversion in the file's own encoding that
#          replaces the same occurrences (换 → 换, so the file stays the same for every run)
#   utf8:  the diff against the conversion to UTF-8; each run of either copies the GBK file
#          first (the conversion changes it), and cp alone is timed to tell its share
#   sparse: a change in one line of ten (ASCII lines, so a hunk every ten lines): the cost of
#          many hunks, each read again on its own, against the conversion
# The diff goes to /dev/null, and once to a file for its size.
#   bash bench/diff.sh      SIZE_MIB=256 RUNS=5 BUILD=build
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-256}
runs=${RUNS:-5}
cli=$build/quorvex-cli

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-diff.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
gbk=$work/gbk.txt
"$build/quorvex-make-corpus" "$gbk" "$size"
cp "$gbk" "$work/keep.txt"
"$cli" --diff --find 换 --replace 改 "$gbk" > "$work/out.diff"
echo "$size MiB GBK; the diff: $(stat -c %s "$work/out.diff") bytes, $(grep -c '^@@' "$work/out.diff") hunk(s)"
rm -f "$work/out.diff"

timeout=$((runs * 60 + 120))
echo "== keep: --diff against the conversion"
farm-bench -n "$runs" --timeout "$timeout" \
    --vs "$cli --find 换 --replace 换 $work/keep.txt" \
    -- sh -c "exec $cli --diff --find 换 --replace 改 $work/keep.txt > /dev/null"
echo "== utf8: --diff against the conversion (both after cp)"
farm-bench -n "$runs" --timeout "$timeout" \
    --vs "sh -c 'cp $gbk $work/u.txt && rm -f $work/u.txt.bak && exec $cli --export utf8 --find 换 --replace 改 $work/u.txt'" \
    -- sh -c "cp $gbk $work/d.txt && exec $cli --diff --export utf8 --find 换 --replace 改 $work/d.txt > /dev/null"
echo "== sparse: one line in ten changes"
awk 'BEGIN { for (i = 0; i < 1500000; i++) print (i % 10 == 0 ? "target " i : "plain line number " i " of the file") }' > "$work/sparse.txt"
"$cli" --diff --find target --replace goal "$work/sparse.txt" > "$work/sparse.diff"
echo "$(stat -c %s "$work/sparse.txt") bytes; the diff: $(stat -c %s "$work/sparse.diff") bytes, $(grep -c '^@@' "$work/sparse.diff") hunks"
rm -f "$work/sparse.diff"
farm-bench -n "$runs" --timeout "$timeout" \
    --vs "$cli --find target --replace target $work/sparse.txt" \
    -- sh -c "exec $cli --diff --find target --replace goal $work/sparse.txt > /dev/null"
echo "== cp alone"
farm-bench -n "$runs" -- cp "$gbk" "$work/c.txt"
