#!/usr/bin/env bash
# Times "导入" on a folder of many files under Xvfb: the dialog opened with the folder listed,
# Ctrl+A in its list, and "打开" until the chosen rows are drawn in the window's list. Every
# 50th file has a GBK name (not UTF-8); all of them must arrive. The program times each step
# itself (quorvex-import-timed); the keys and clicks come from xdotool as a user's would.
#   bash bench/import_dialog.sh [RESULT.md]
#   (FILES=50000 RUNS=3 SETTLE=3 BUILD=build by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
app=$build/quorvex-import-timed
files=${FILES:-50000}
runs=${RUNS:-3}
result=${1:-$build/bench-import-dialog.md}

source "$root/bench/window_session.sh"
window_bench_begin import-bench

folder=$work/files
mkdir -p "$folder"
for ((i = 0; i < files; ++i)); do
    if ((i % 50 == 7)); then
        : > "$folder/$(printf '\xd6\xd0\xce\xc4%05d.txt' "$i")"  # 中文NNNNN.txt in GBK
    else
        : > "$folder/$(printf 'f%05d.txt' "$i")"
    fi
done

x11_start || { echo "Xvfb did not start" >&2; exit 1; }
x11_start_window_manager || { echo "openbox did not start" >&2; exit 1; }

# wait_for_line TEXT: waits until the program has written a line with TEXT, up to 10 minutes.
wait_for_line() {
    local deadline=$((SECONDS + 600))
    until grep -q "$1" "$work/app.log"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "no \"$1\" from the program" >&2; return 1; }
        kill -0 "$app_pid" 2> /dev/null || grep -q "$1" "$work/app.log" ||
            { echo "the program ended early" >&2; cat "$work/app.log" >&2; return 1; }
        sleep 0.05
    done
}

milliseconds() { grep -o "import: $1 [0-9]*" "$work/app.log" | grep -o '[0-9]*$'; }

# One import: prints the three times in milliseconds.
import_run() {
    # The dialog opens on the current folder.
    (cd "$folder" && exec "$app" --banner-url "$banner") > "$work/app.log" 2>&1 &
    app_pid=$!
    local window dialog
    window=$(x11_window '^QuorvexV1\.0 $') || { echo "no main window" >&2; return 1; }
    # The banner's browser engine starts after the window's first paint and keeps both
    # cores busy for a while; "导入" is pressed once it has settled, as a user's would be.
    sleep "${SETTLE:-3}"
    window=$(x11_window '^QuorvexV1\.0 $')
    xdotool mousemove --window "$window" 218 284 click 1
    wait_for_line "import: listed" || return 1
    dialog=$(x11_window '^导入TXT文件$') || { echo "no import dialog" >&2; return 1; }
    # The file name field has the focus; Shift+Tab takes it to the list.
    xdotool windowfocus --sync "$dialog" key shift+Tab ctrl+a
    wait_for_line "import: select all" || return 1
    xdotool key Return
    wait_for_line "import: open" || return 1
    wait "$app_pid" 2> /dev/null || true
    app_pid=
    grep -q "($files chosen, $files rows in the list)" "$work/app.log" ||
        { echo "not every file arrived: $(grep 'import: open' "$work/app.log")" >&2; return 1; }
    echo "$(milliseconds listed) $(milliseconds 'select all') $(milliseconds open)"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

listed=() select_all=() open=()
for ((run = 0; run < runs; ++run)); do
    read -r l s o < <(import_run) || true
    [ -n "${o:-}" ] || { echo "import run failed" >&2; exit 1; }
    listed+=("$l") select_all+=("$s") open+=("$o")
    echo "run $((run + 1)): listed $l ms, select all $s ms, open $o ms"
done

{
    echo "\"导入\" on a folder of $files empty files ($((files / 50)) with GBK names), median of $runs runs"
    echo
    echo "| step | milliseconds |"
    echo "|---|---|"
    echo "| click on 导入 → dialog drawn with the folder listed | $(printf '%s\n' "${listed[@]}" | median) |"
    echo "| Ctrl+A → list drawn selected | $(printf '%s\n' "${select_all[@]}" | median) |"
    echo "| 打开 → rows drawn in the window's list | $(printf '%s\n' "${open[@]}" | median) |"
} | tee "$result"
echo "Table written to $result"
