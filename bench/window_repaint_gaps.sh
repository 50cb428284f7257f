#!/usr/bin/env bash
# The longest time the window goes without a chance to repaint while it converts one large
# file (1 GiB of GBK text by default), in each export format, under Xvfb. The program
# reports it itself (QUORVEX_REPORT_EVENT_GAPS); the goal is at most 100 ms.
#   bash bench/window_repaint_gaps.sh      (SIZE_MIB=1024 BUILD=build by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-1024}
source "$root/tests/x11_session.sh"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-gaps.XXXXXX")
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2> /dev/null
    x11_stop
    rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C.UTF-8 QUORVEX_REPORT_EVENT_GAPS=1
banner=${BANNER_URL:-http://127.0.0.1:9/}
"$build/quorvex-make-corpus" "$work/pristine.txt" "$size"
x11_start || { echo "Xvfb did not start" >&2; exit 1; }

# run FORMAT_DOWNS NAME: converts the file with the export format that many steps down.
run() {
    cp "$work/pristine.txt" "$work/big.txt"
    rm -f "$work/big.txt.bak"
    "$build/quorvex-timed" --banner-url "$banner" "$work/big.txt" > "$work/app.log" 2>&1 &
    app_pid=$!
    window=$(x11_window '^QuorvexV1\.0 $')
    sleep 3  # the banner's browser engine starts after the first paint
    window=$(x11_window '^QuorvexV1\.0 $')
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
    kill "$app_pid"
    wait "$app_pid" 2> /dev/null || true
    app_pid=
    [ -e "$work/big.txt.bak" ] || { echo "the file was not converted" >&2; exit 1; }
    echo "$2: about $seconds s; $(grep -o 'longest gap.*' "$work/app.log")"
}
run 0 "keep"
run 2 "export to UTF-8"
