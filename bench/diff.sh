#!/usr/bin/env bash
# Times quorvex-cli --diff beside the conversion it shows, on the generated GBK corpus
# (one line in three changes, so the diff is one hunk as long as the file), with hyperfine
# in one run (wall and CPU time, and their ratios to the conversion), and the peak memory of
# each with /usr/bin/time.
#   keep:  the diff (换 → 改) against a conversion in the file's own encoding that
#          replaces the same occurrences (换 → 换, so the file stays the same for every run)
#   utf8:  the diff against the conversion to UTF-8; each run of either copies the GBK file
#          first (the conversion changes it)
#   sparse: a change in one line of ten (ASCII lines, so a hunk every ten lines): the cost of
#          many hunks, each read again on its own, against the conversion
# The diff goes to /dev/null, and once to a file for its size.
# A large file's hunks are shown on workers, one for each core the diff may run on (at most
# eight): CORES=0,1 runs every command on those cores alone (taskset), as on a small machine.
#   bash bench/diff.sh      SIZE_MIB=256 RUNS=5 BUILD=build; BASELINE_CLI=path/to/quorvex-cli
#   adds a row for another build's diff (say, an earlier commit's, build/quorvex-cli)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-256}
runs=${RUNS:-5}
cli=$build/quorvex-cli
if [ -n "${CORES:-}" ]; then
    exec env -u CORES taskset -c "$CORES" bash "$0" "$@"  # its commands inherit the cores
fi

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-diff.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
gbk=$work/gbk.txt
"$build/quorvex-make-corpus" "$gbk" "$size"
cp "$gbk" "$work/keep.txt"
"$cli" --diff --find 换 --replace 改 "$gbk" > "$work/out.diff"
echo "$size MiB GBK; the diff: $(stat -c %s "$work/out.diff") bytes, $(grep -c '^@@' "$work/out.diff") hunk(s)"
rm -f "$work/out.diff"

compared() {  # compared TITLE PREPARE CONVERSION DIFF
    echo "== $1"
    local baseline=()
    if [ -n "${BASELINE_CLI:-}" ]; then
        baseline=(-n "baseline diff" "${4/#$cli/$BASELINE_CLI}")
    fi
    hyperfine --warmup 1 --runs "$runs" --prepare "$2" --export-json "$work/part.json" \
        -n conversion "$3" -n diff "$4" "${baseline[@]}" > /dev/null
    python3 "$root/bench/ratio_table.py" "$work/part.json"
    for name in conversion diff; do
        local command=$3
        [ "$name" = diff ] && command=$4
        sh -c "$2"
        echo "peak memory of the $name: $(/usr/bin/time -f %M sh -c "exec $command" 2>&1 > /dev/null |
            tail -1 | awk '{ printf "%.1f MiB", $1 / 1024 }')"
    done
}

compared "keep: --diff against the conversion" "true" \
    "$cli --find 换 --replace 换 $work/keep.txt" \
    "$cli --diff --find 换 --replace 改 $work/keep.txt > /dev/null"
compared "utf8: --diff against the conversion" "cp $gbk $work/u.txt && rm -f $work/u.txt.bak" \
    "$cli --export utf8 --find 换 --replace 改 $work/u.txt" \
    "$cli --diff --export utf8 --find 换 --replace 改 $work/u.txt > /dev/null"

awk 'BEGIN { for (i = 0; i < 1500000; i++) print (i % 10 == 0 ? "target " i : "plain line number " i " of the file") }' > "$work/sparse.txt"
"$cli" --diff --find target --replace goal "$work/sparse.txt" > "$work/sparse.diff"
echo "$(stat -c %s "$work/sparse.txt") bytes; the diff: $(stat -c %s "$work/sparse.diff") bytes, $(grep -c '^@@' "$work/sparse.diff") hunks"
rm -f "$work/sparse.diff"
compared "sparse: one line in ten changes" "true" \
    "$cli --find target --replace target $work/sparse.txt" \
    "$cli --diff --find target --replace goal $work/sparse.txt > /dev/null"
