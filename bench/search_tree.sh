#!/usr/bin/env bash
# Times quorvex-cli --search beside ripgrep on the folder tree of bench/folder_tree.sh (20,000
# files in 400 folders, GBK and UTF-8, 1 % of the text files holding the text, some binary, an
# ignored build/ folder and .git), with hyperfine in one run: wall and CPU time, and their
# ratios to rg's.
#   quorvex-cli --search --find TEXT TREE   vs   rg -n -F TEXT TREE
# Both print PATH:LINE:TEXT for each line found; ripgrep matches the text's UTF-8 bytes, the
# search each file in its own encoding. The tree is read, never changed, so it is made once;
# a warm-up run puts it in the page cache for every command alike.
#   bash bench/search_tree.sh [RESULT.md]    FILES=20000 FOLDERS=400 RUNS=10 BUILD=build
#   EXTRA="-j 1" passes further options to quorvex-cli; BASELINE_CLI=path/to/quorvex-cli times
#   another build (say, an earlier commit's) in the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
runs=${RUNS:-10}
result=${1:-$build/bench-search-tree.md}
work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-search.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
find_text=旧接口

tree=$work/tree
"$build/quorvex-make-tree" "$tree" "$find_text" "${FILES:-20000}" "${FOLDERS:-400}"
git -C "$tree" init -q

quorvex="$build/quorvex-cli ${EXTRA:-} --search --find $find_text $tree"
baseline=${BASELINE_CLI:+$BASELINE_CLI ${EXTRA:-} --search --find $find_text $tree}
ripgrep="rg -n -F $find_text $tree"
# The same text as a pattern, beside ripgrep's pattern search: every file is then opened,
# since no byte test tells beforehand where a pattern cannot match.
pattern="$build/quorvex-cli ${EXTRA:-} --search --regex --find 旧接.  $tree"
ripgrep_pattern="rg -n 旧接. $tree"

# The commands must agree on what they share before their times mean anything: every line
# ripgrep finds (those of the UTF-8 files), the search finds too, and it finds more.
$quorvex | sort > "$work/quorvex.txt"
$ripgrep | sort > "$work/rg.txt"
missing=$(comm -13 "$work/quorvex.txt" "$work/rg.txt" | wc -l)
[ "$missing" = 0 ] || { echo "quorvex-cli --search misses $missing lines rg -n finds" >&2; exit 1; }
if [ -n "$baseline" ]; then
    $baseline | sort | cmp -s - "$work/quorvex.txt" ||
        { echo "the baseline build finds other lines" >&2; exit 1; }
fi
echo "${FILES:-20000} files in ${FOLDERS:-400} folders: rg -n finds $(wc -l < "$work/rg.txt") lines, quorvex-cli --search $(wc -l < "$work/quorvex.txt")"

source "$root/bench/timed.sh"
: > "$result"
timed "--search on ${FILES:-20000} files, output to /dev/null" "true" \
    "rg -n -F" "$ripgrep > /dev/null" \
    "quorvex-cli --search" "$quorvex > /dev/null" \
    ${baseline:+"baseline --search" "$baseline > /dev/null"}
cp "$work/part.json" "$work/literal.json"
timed "--search --regex 旧接. on the same tree" "true" \
    "rg -n" "$ripgrep_pattern > /dev/null" \
    "quorvex-cli --search --regex" "$pattern > /dev/null"
cat "$result"
python3 - "$work/literal.json" <<'PY'
import json, statistics, sys
results = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
ratio = results["quorvex-cli --search"] / results["rg -n -F"]
print(f"quorvex-cli --search: {ratio:.2f} x rg -n (goal <= 1.5)")
if "baseline --search" in results:
    print(f"baseline --search: {results['baseline --search'] / results['rg -n -F']:.2f} x rg -n, "
          f"{results['baseline --search'] / results['quorvex-cli --search']:.2f} x this build")
PY
echo "Table written to $result"
