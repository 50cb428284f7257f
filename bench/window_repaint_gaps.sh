#!/usr/bin/env bash
# The longest time the window goes without a chance to repaint while it converts one large
# file (1 GiB of GBK text by default), in each export format, under Xvfb with openbox. The program
# reports it itself (QUORVEX_REPORT_EVENT_GAPS); the goal is at most 100 ms.
#   bash bench/window_repaint_gaps.sh      (SIZE_MIB=1024 BUILD=build by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-1024}
source "$root/bench/window_session.sh"
window_bench_begin gaps
export QUORVEX_REPORT_EVENT_GAPS=1
"$build/quorvex-make-corpus" "$work/pristine.txt" "$size"
x11_start || { echo "Xvfb did not start" >&2; exit 1; }
x11_start_window_manager || { echo "openbox did not start" >&2; exit 1; }

# run FORMAT_DOWNS NAME: converts the file with the export format that many steps down.
run() {
    cp "$work/pristine.txt" "$work/big.txt"
    rm -f "$work/big.txt.bak"
    start_timed "$work/big.txt"
    xdotool windowfocus --sync "$window"
    xdotool key --delay 80 Tab Tab Tab Tab Tab
    for ((i = 0; i < $1; i++)); do xdotool key --delay 80 Down; done
    xdotool key --delay 80 Tab && xdotool type --delay 30 a
    xdotool key --delay 80 Tab && xdotool type --delay 30 b
    local start=$SECONDS
    xdotool key --delay 80 Tab Return
    box=$(x11_window '^Quorvex$') || { echo "no information box" >&2; exit 1; }
    local seconds=$((SECONDS - start))
    sleep 0.2
    end_program
    [ -e "$work/big.txt.bak" ] || { echo "the file was not converted" >&2; exit 1; }
    echo "$2: about $seconds s; $(grep -o 'longest gap.*' "$work/app.log")"
}
run 0 "keep"
run 2 "export to UTF-8"
