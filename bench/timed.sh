# Sourced by the benchmarks that time commands side by side: one hyperfine run per table, and
# the table of wall and CPU time with their ratios to its first command. Needs root, runs,
# work and result set by the caller.
timed() {  # timed TITLE PREPARE NAME COMMAND [NAME COMMAND]...; the first is the baseline
    local title=$1 prepare=$2
    shift 2
    local args=()
    while (($#)); do
        args+=(-n "$1" "$2")
        shift 2
    done
    hyperfine --warmup 1 --runs "$runs" --prepare "$prepare" --export-json "$work/part.json" \
        "${args[@]}" > /dev/null
    printf '\n### %s\n\n' "$title" >> "$result"
    python3 "$root/bench/ratio_table.py" "$work/part.json" >> "$result"
}
