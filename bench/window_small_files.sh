#!/usr/bin/env bash
# Times a run of many small files from the window against quorvex-cli on the same files,
# under Xvfb: the window is started with the files as arguments, "开始转换" is clicked and
# the time until the information box appears is taken. The window is timed twice: once
# fresh, and once after "导入" has shown the files' folder (and been cancelled), since a
# file dialog that kept watching that folder would see every backup and rename. Each window
# time is also given less the harness's own click-to-box latency, taken in the same window
# just before the run.
#   bash bench/window_small_files.sh [RESULT.md]
#   (FILES=2000 RUNS=5 SETTLE=3 BUILD=build APP=$BUILD/quorvex CLI=$BUILD/quorvex-cli by
#   default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
app=${APP:-$build/quorvex}
cli=${CLI:-$build/quorvex-cli}
files=${FILES:-2000}
runs=${RUNS:-5}
result=${1:-$build/bench-window-small-files.md}

source "$root/bench/window_session.sh"
window_bench_begin window-bench

pristine=$work/pristine
folder=$work/files
mkdir -p "$pristine"
# About 300 bytes of GBK text with a few "a" to replace, as short notes and logs are.
line=$(printf 'abc \xd6\xd0\xce\xc4 data line %s\n' {1..12})
for ((i = 0; i < files; ++i)); do
    printf '%s\n' "$line" > "$pristine/$(printf 'f%05d.txt' "$i")"
done
restore() { rm -rf "$folder" && cp -a "$pristine" "$folder"; }
list=()
for ((i = 0; i < files; ++i)); do list+=("$folder/$(printf 'f%05d.txt' "$i")"); done

x11_start || { echo "Xvfb did not start" >&2; exit 1; }
x11_start_window_manager || { echo "openbox did not start" >&2; exit 1; }

now() { date +%s.%N; }
# Polls for a visible window with the title more finely than x11_window does, so that
# the time it is found is the time it appeared (within a few milliseconds).
wait_visible() {
    local deadline=$((SECONDS + 600)) ids
    while [ "$SECONDS" -lt "$deadline" ]; do
        ids=$(xdotool search --onlyvisible --name "$1" 2> /dev/null) || true
        [ -n "$ids" ] && { echo "$ids" | head -n 1; return 0; }
        sleep 0.005
    done
    return 1
}

# window_run MODE: one run from the window; prints its seconds and the harness's own
# latency. MODE "shown" lets "导入" show the folder first.
window_run() {
    restore
    "$app" --banner-url "$banner" "${list[@]}" > "$work/app.log" 2>&1 &
    app_pid=$!
    local seconds latency
    window=$(x11_window '^QuorvexV1\.0 $') || { echo "no main window" >&2; return 1; }
    sleep 1
    window=$(x11_window '^QuorvexV1\.0 $')
    xdotool mousemove --window "$window" 130 15 click 1 type a
    xdotool mousemove --window "$window" 364 15 click 1 type b
    if [ "$1" = shown ]; then
        xdotool mousemove --window "$window" 218 284 click 1
        local dialog
        dialog=$(x11_window '^导入TXT文件$') || { echo "no file dialog" >&2; return 1; }
        # The file name box has the focus: a folder typed there and Enter open the folder.
        xdotool windowfocus --sync "$dialog" type "$folder/"
        xdotool key Return
        sleep 1
        xdotool key Escape
        local closing=$((SECONDS + 5))
        while [ -n "$(x11_visible '^导入TXT文件$')" ]; do
            [ "$SECONDS" -lt "$closing" ] || { echo "the file dialog stayed open" >&2; return 1; }
            sleep 0.1
        done
    fi
    # The banner's browser engine starts after the window's first paint and keeps both
    # cores busy for a while; the timed run starts once it has settled, as a user's would.
    sleep "${SETTLE:-3}"
    # What the harness itself adds (the click's way to the program, the box coming up,
    # the search that finds it): "删除" with no row selected brings up the same box at once.
    # The first box of a program costs more (its style is set up), so the second is taken.
    time_click_to_box 274 284 > /dev/null || return 1
    sleep 0.3
    latency=$(time_click_to_box 274 284) || return 1
    sleep 0.5
    seconds=$(time_click_to_box 400 284) || return 1
    kill "$app_pid" 2> /dev/null
    wait "$app_pid" 2> /dev/null || true
    app_pid=
    [ -e "${list[-1]}.bak" ] || { echo "the last file was not converted" >&2; return 1; }
    echo "$seconds $latency"
}

# time_click_to_box X Y: clicks there and prints the seconds until the information box is
# up; then closes the box.
time_click_to_box() {
    local start end box
    start=$(now)
    xdotool mousemove --window "$window" "$1" "$2" click 1
    box=$(wait_visible '^Quorvex$') || { echo "no information box" >&2; return 1; }
    end=$(now)
    xdotool windowfocus --sync "$box" key Return
    while [ -n "$(xdotool search --onlyvisible --name '^Quorvex$' 2> /dev/null)" ]; do
        sleep 0.05
    done
    echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The CLI on the same files, from the same fresh copy each time; the shell lists them, as
# thousands of paths would not fit in one command line.
hyperfine --warmup 1 --runs "$runs" --prepare "rm -rf $folder && cp -a $pristine $folder" \
    --export-json "$work/cli.json" -n "quorvex-cli" \
    "cd $folder && $cli --find a --replace b f*.txt > /dev/null" > "$work/hyperfine.log"
cli_seconds=$(grep -o '"median": *[0-9.e-]*' "$work/cli.json" | head -n 1 | grep -o '[0-9.e-]*$')

declare -A window_seconds net_seconds
for mode in fresh shown; do
    raw=() net=()
    for ((run = 0; run < runs; ++run)); do
        read -r seconds latency < <(window_run "$mode")
        [ -n "${latency:-}" ] || { echo "window run failed" >&2; exit 1; }
        raw+=("$seconds")
        net+=("$(echo "$seconds - $latency" | bc -l)")
    done
    window_seconds[$mode]=$(printf '%s\n' "${raw[@]}" | median)
    net_seconds[$mode]=$(printf '%s\n' "${net[@]}" | median)
    echo "window ($mode): ${raw[*]} s; less the click-to-box latency: ${net[*]} s"
done

{
    echo "$files files of $(stat -c %s "$pristine/f00000.txt") bytes, median of $runs runs"
    echo
    echo "| | seconds | × CLI | less click-to-box latency | × CLI |"
    echo "|---|---|---|---|---|"
    printf '| quorvex-cli | %.3f | 1.00 | | |\n' "$cli_seconds"
    for mode in fresh shown; do
        label="window"
        [ "$mode" = shown ] && label='window, after "导入" showed the folder'
        printf '| %s | %.3f | %.2f | %.3f | %.2f |\n' "$label" "${window_seconds[$mode]}" \
            "$(echo "${window_seconds[$mode]} / $cli_seconds" | bc -l)" "${net_seconds[$mode]}" \
            "$(echo "${net_seconds[$mode]} / $cli_seconds" | bc -l)"
    done
} | tee "$result"
echo "Table written to $result"
