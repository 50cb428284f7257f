#!/usr/bin/env bash
# End to end with a real X server and real input: start the window program with two files,
# type the texts, choose the export format, press "开始转换", answer the information box,
# and check the files and their backups; once with the mouse and once with the keyboard
# alone. (Drops are tested offscreen: xdotool has no way to start a drag of files.)
set -u
app=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11_session.sh"
work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2> /dev/null
    x11_stop
    rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C.UTF-8
unset QUORVEX_CODEPAGE

fail() {
    echo "FAILED: $*" >&2
    kill -0 "${app_pid:-0}" 2> /dev/null || echo "(the program is no longer running)" >&2
    [ -s "$work/app.log" ] && sed 's/^/program: /' "$work/app.log" >&2
    echo "e2e: $passed passed, 1 failed"
    exit 1
}
passed=0
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }

# start_window DIR: the program with DIR's two files listed; sets $window.
start_window() {
    printf '\xd6\xd0\xce\xc4abc' > "$1/gbk.txt"            # 中文abc in GBK
    printf '\xef\xbb\xbfabc\xe4\xb8\xad' > "$1/utf8.txt"   # abc中 in UTF-8 with a mark
    "$app" "$1/gbk.txt" "$1/utf8.txt" > "$work/app.log" 2>&1 &
    app_pid=$!
    window=$(x11_window '^QuorvexV1\.0 $')
    [ -n "$window" ] || fail "the main window did not appear"
    # The web banner starts right after the first paint; where the platform cannot keep
    # the window's surface, Qt creates the window anew then, so its id is looked up again.
    sleep 1
    window=$(x11_window '^QuorvexV1\.0 $')
}

# finish_run DIR: answers the information box with Enter, checks DIR's files, ends the
# program.
finish_run() {
    local box still_open
    box=$(x11_window '^Quorvex$')
    [ -n "$box" ] || fail "no information box after the run"
    xdotool windowfocus --sync "$box" key Return
    sleep 0.3
    still_open=$(x11_visible '^Quorvex$') || fail "could not list the windows"
    [ -z "$still_open" ] || fail "the information box did not close on Enter"

    [ "$(hex "$1/gbk.txt")" = "e4 b8 ad e6 96 87 78 79 7a" ] ||
        fail "GBK file not replaced and exported as UTF-8: $(hex "$1/gbk.txt")"
    [ "$(hex "$1/utf8.txt")" = "78 79 7a e4 b8 ad" ] ||
        fail "UTF-8 file not replaced: $(hex "$1/utf8.txt")"
    [ "$(hex "$1/gbk.txt.bak")" = "d6 d0 ce c4 61 62 63" ] || fail "GBK backup wrong"
    [ "$(hex "$1/utf8.txt.bak")" = "ef bb bf 61 62 63 e4 b8 ad" ] || fail "UTF-8 backup wrong"
    kill "$app_pid" 2> /dev/null
    wait "$app_pid" 2> /dev/null
    app_pid=
    passed=$((passed + 1))
}

x11_start || fail "Xvfb did not start"

# With the mouse.
mkdir "$work/mouse"
start_window "$work/mouse"
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.2; }
click 130 15                         # Edit1
xdotool type --delay 30 abc
click 364 15                         # Edit2
xdotool type --delay 30 xyz
click 126 282                        # ComboBox1 opens its list
xdotool key --delay 80 Down Down Return
sleep 0.2
click 400 284                        # Button1, "开始转换"
finish_run "$work/mouse"

# With the keyboard alone. The focus starts on "开始转换"; the tab order is the buttons,
# the list, (the banner strip only once its page has shown), the export format, then the
# two edit boxes, and round again to "开始转换".
mkdir "$work/keys"
start_window "$work/keys"
xdotool windowfocus --sync "$window"
xdotool key --delay 80 Tab Tab Tab Tab Tab   # 清空, 删除, 导入, the list, the export format
xdotool key --delay 80 Down Down             # "全部导出UTF-8"
xdotool key --delay 80 Tab                   # Edit1
xdotool type --delay 30 abc
xdotool key --delay 80 Tab                   # Edit2
xdotool type --delay 30 xyz
xdotool key --delay 80 Tab Return            # "开始转换", pressed with Enter
finish_run "$work/keys"

echo "e2e: $passed passed, 0 failed"
