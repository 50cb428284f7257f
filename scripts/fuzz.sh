#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a while from its corpus in
# tests/fuzz/corpus/NAME/; any crash, leak, hang or sanitizer report fails the run.
#     scripts/fuzz.sh [SECONDS_EACH [NAME...]]     (default 25 s; names: matcher transcode utf8 diff pattern)
# What a run finds stays in build-fuzz/found/NAME/ (kept between runs, so runs by hand build
# on each other); the repository's corpus only changes by an explicit merge, as the README says.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-25}
shift || true
names=("$@")
((${#names[@]})) || names=(matcher transcode utf8 diff pattern)
# libFuzzer reads a total time of 0 as "run forever", which would hang CI.
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "seconds must be a whole number above 0" >&2; exit 2; }
command -v clang++ > /dev/null ||
    { echo "clang++ is missing: run scripts/setup.sh --for-tests first" >&2; exit 1; }
for name in "${names[@]}"; do
    [ -d "tests/fuzz/corpus/$name" ] || { echo "no fuzzer named $name" >&2; exit 2; }
done

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz

status=0
for name in "${names[@]}"; do
    corpus=tests/fuzz/corpus/$name
    found=build-fuzz/found/$name
    artifacts=build-fuzz/artifacts/$name
    log=build-fuzz/logs/$name.log
    mkdir -p "$found" "$artifacts" "$(dirname "$log")"
    # The first folder receives new inputs, so the repository's corpus stays read-only.
    # A reproducer lands in the artifacts folder instead of the working directory.
    if build-fuzz/quorvex_fuzz_"$name" -max_total_time="$seconds" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$found" "$corpus" > "$log" 2>&1
    then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $name: clean after $runs runs in ${seconds}s"
    else
        # The report is at the end; the start is only the corpus loading.
        tail -n 80 "$log"
        echo "fuzz $name: FAILED (whole log $log; reproducer in $artifacts/)" >&2
        status=1
    fi
done
exit $status
