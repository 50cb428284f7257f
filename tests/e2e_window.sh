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

# launch FILE...: the program with the files listed; sets $app_pid and $window.
launch() {
    "$app" --banner-url http://127.0.0.1:9/ "$@" > "$work/app.log" 2>&1 &
    app_pid=$!
    window=$(x11_window '^QuorvexV1\.0 $')
    [ -n "$window" ] || fail "the main window did not appear"
    # The web banner starts right after the first paint; where the platform cannot keep
    # the window's surface, Qt creates the window anew then, so its id is looked up again.
    sleep 1
    window=$(x11_window '^QuorvexV1\.0 $')
}

# start_window DIR: the program with DIR's two files listed.
start_window() {
    printf '\xd6\xd0\xce\xc4abc' > "$1/gbk.txt"            # 中文abc in GBK
    printf '\xef\xbb\xbfabc\xe4\xb8\xad' > "$1/utf8.txt"   # abc中 in UTF-8 with a mark
    launch "$1/gbk.txt" "$1/utf8.txt"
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

# SIGTERM during a run stops it at the file being converted, without a question, and ends
# the program with 143; every file is converted and backed up, or as it was. The program
# is frozen (SIGSTOP) while the converted files are counted and the signal is sent, so it
# cannot get beyond the next file: the one it was converting then.
mkdir "$work/signal"
signal_files=("$work/signal/first.txt")
printf abc > "${signal_files[0]}"
for i in $(seq 8); do
    signal_files+=("$work/signal/big$i.txt")
    yes abc | head -c 16M > "$work/signal/big$i.txt"
done
old_sum=$(md5sum < "$work/signal/big1.txt")
launch "${signal_files[@]}"
click 130 15
xdotool type --delay 30 abc
click 364 15
xdotool type --delay 30 xyz
xdotool mousemove --window "$window" 400 284 click 1   # at once, without click's pause
for _ in $(seq 400); do
    [ -e "${signal_files[0]}.bak" ] && break
    sleep 0.05
done
kill -STOP "$app_pid"
converted_before=$(ls "$work/signal" | grep -c '\.bak$')
[ "$converted_before" -ge 1 ] || fail "the run did not start"
[ "$converted_before" -lt $((${#signal_files[@]} - 1)) ] ||
    fail "the run was too far on to be stopped before its end; the files are too small"
kill -TERM "$app_pid"
kill -CONT "$app_pid"
for _ in $(seq 400); do
    kill -0 "$app_pid" 2> /dev/null || break
    sleep 0.05
done
kill -0 "$app_pid" 2> /dev/null && fail "the program did not end after SIGTERM"
wait "$app_pid"
code=$?
app_pid=
[ "$code" -eq 143 ] || fail "SIGTERM during a run: exit $code, not 143"
grep -qx 'quorvex: stopped by SIGTERM' "$work/app.log" || fail "SIGTERM ended the program unheard"
converted=$(ls "$work/signal" | grep -c '\.bak$')
[ "$converted" -le $((converted_before + 1)) ] ||
    fail "the run went on after SIGTERM: $converted_before files converted, then $converted"
new_sum=$(yes xyz | head -c 16M | md5sum)
for i in "${!signal_files[@]}"; do
    name=${signal_files[$i]} old=$old_sum new=$new_sum
    [ "$i" -eq 0 ] && old=$(printf abc | md5sum) new=$(printf xyz | md5sum)
    if [ "$i" -lt "$converted" ]; then
        [ "$(md5sum < "$name")" = "$new" ] && [ "$(md5sum < "$name.bak")" = "$old" ] ||
            fail "$name is not converted with its backup"
    else
        [ "$(md5sum < "$name")" = "$old" ] && [ ! -e "$name.bak" ] ||
            fail "$name is not as it was"
    fi
done
[ -z "$(find "$work/signal" -name '.quorvex-*')" ] || fail "a temporary file was left"
echo "e2e: SIGTERM: $converted_before files converted when it was sent, $converted at the end"
passed=$((passed + 1))

echo "e2e: $passed passed, 0 failed"
