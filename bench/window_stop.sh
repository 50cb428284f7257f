#!/usr/bin/env bash
# How soon a run stops once the user answers 是 to "停止转换？", under Xvfb with openbox: a
# large file (1 GiB of GBK text by default) is being converted when the window is closed
# through the window manager (Alt+F4), and again when Esc is pressed. The program reports
# the time from the answer to the run's end itself (QUORVEX_REPORT_STOP_LATENCY); the goal
# is at most 100 ms. Each round also checks that the file was left as it was.
#   bash bench/window_stop.sh      (SIZE_MIB=1024 BUILD=build ROUNDS=3 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
source "$root/bench/window_session.sh"
window_bench_begin stop
export QUORVEX_REPORT_STOP_LATENCY=1
"$build/quorvex-make-corpus" "$work/pristine.txt" "$size"
x11_start || { echo "Xvfb did not start" >&2; exit 1; }
x11_start_window_manager || { echo "openbox did not start" >&2; exit 1; }

# stop KEY NAME: starts converting the file, asks to stop with KEY after a second, answers 是.
stop() {
    cp "$work/pristine.txt" "$work/big.txt"
    rm -f "$work/big.txt.bak"
    start_timed "$work/big.txt"
    xdotool windowactivate --sync "$window"
    xdotool key --delay 80 Tab Tab Tab Tab Tab Tab && xdotool type --delay 30 a
    xdotool key --delay 80 Tab && xdotool type --delay 30 b
    xdotool key --delay 80 Tab Return
    sleep 1
    xdotool windowactivate --sync "$window" key "$1"
    question=$(x11_window '^转换替换$') || { echo "no question" >&2; exit 1; }
    xdotool windowactivate --sync "$question" key Return
    for _ in $(seq 200); do
        grep -q 'asked to stop' "$work/app.log" && break
        sleep 0.05
    done
    end_program
    cmp -s "$work/pristine.txt" "$work/big.txt" && [ ! -e "$work/big.txt.bak" ] ||
        { echo "$2: the file was not left as it was" >&2; exit 1; }
    echo "$2: $(grep -o 'the run ended.*' "$work/app.log" || echo 'no report')"
}
for ((round = 1; round <= rounds; round++)); do
    stop alt+F4 "close (Alt+F4), round $round"
    stop Escape "Esc, round $round"
done
