#!/usr/bin/env bash
# Times the window program from its start to its first paint under Xvfb with openbox, the
# build here and, with BASELINE_TIMED, an earlier build's quorvex-timed in alternate rounds;
# prints each one's median (the program's own probe, and the whole process until it exits)
# and the ratio of the medians.
#   bash bench/window_start.sh [RESULT.md]
#   (RUNS=15 BUILD=build BASELINE_TIMED=<another build>/quorvex-timed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
runs=${RUNS:-15}
result=${1:-$build/bench-window-start.md}

source "$root/bench/window_session.sh"
window_bench_begin window-start
x11_start || { echo "Xvfb did not start" >&2; exit 1; }
x11_start_window_manager || { echo "openbox did not start" >&2; exit 1; }
printf 'abc\n' > "$work/a.txt"

declare -A names=([0]=current [1]=baseline)
programs=("$build/quorvex-timed")
[ -n "${BASELINE_TIMED:-}" ] && programs+=("$BASELINE_TIMED")

# one PROGRAM: "PAINT_MS WALL_MS" of one start with a file listed.
one() {
    local begin end paint
    begin=$(date +%s%N)
    paint=$(QUORVEX_EXIT_AFTER_FIRST_PAINT=1 "$1" --banner-url "$banner" "$work/a.txt" 2>&1 |
        sed -n 's/^first paint after \([0-9]*\) ms$/\1/p')
    end=$(date +%s%N)
    [ -n "$paint" ] || { echo "$1 told no first paint" >&2; return 1; }
    echo "$paint $(((end - begin) / 1000000))"
}

for ((round = 0; round < runs + 1; ++round)); do
    for i in "${!programs[@]}"; do
        figures=$(one "${programs[$i]}")
        # The first round warms the caches and is not counted.
        [ "$round" -gt 0 ] && echo "$figures" >> "$work/${names[$i]}"
    done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
{
    printf '\n### Start to first paint, %s rounds (ms, medians)\n\n' "$runs"
    printf '| build | first paint | whole process |\n|---|---:|---:|\n'
    for i in "${!programs[@]}"; do
        file=$work/${names[$i]}
        printf '| %s | %s | %s |\n' "${names[$i]}" "$(cut -d' ' -f1 "$file" | median)" \
            "$(cut -d' ' -f2 "$file" | median)"
    done
    if [ "${#programs[@]}" -gt 1 ]; then
        awk -v a="$(cut -d' ' -f1 "$work/current" | median)" \
            -v b="$(cut -d' ' -f1 "$work/baseline" | median)" \
            'BEGIN { printf "\ncurrent / baseline (first paint): %.2f\n", a / b }'
    fi
} | tee -a "$result"
