#!/usr/bin/env bash
# End to end with a real X server, a real window manager (openbox) and real input: start the
# window program with two files, type the texts, choose the export format, press "开始转换",
# answer the information box, and check the files and their backups; once with the mouse and
# once with the keyboard alone. Then "导入" of two folders and a file through a typed
# filter. Then the matching options, set with their key and
# remembered for the next start, with the preview's text read back. Then stop runs: by a signal, by closing the window through
# the window manager, and by Esc. A failing file's error box, with a long path, read back
# whole. (Drops are tested offscreen: xdotool has no way to start a drag of files.)
# ARGUMENTS: the window program; optionally its benchmarks' build (quorvex-timed), whose
# probe tells whether each message box shows all of its text.
set -u
app=$1
timed=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11_session.sh"
source "$here/until_within.sh"
work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2> /dev/null
    x11_stop
    rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C.UTF-8
unset QUORVEX_CODEPAGE
# As under sudo: the program makes a runtime folder of its own, and Qt has nothing to say.
unset XDG_RUNTIME_DIR
# What the program remembers goes here, not to the user's configuration, and starts empty.
export XDG_CONFIG_HOME=$work/config

fail() {
    echo "FAILED: $*" >&2
    kill -0 "${app_pid:-0}" 2> /dev/null || echo "(the program is no longer running)" >&2
    [ -s "$work/app.log" ] && sed 's/^/program: /' "$work/app.log" >&2
    echo "e2e: $passed passed, 1 failed"
    exit 1
}
passed=0
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }

# hidden TITLE_REGEX: no visible window has that title.
hidden() { local ids; ids=$(x11_visible "$1") && [ -z "$ids" ]; }
# A list that drops down is a window of the program's own, without a title.
program_windows() { xdotool search --onlyvisible --classname '^quorvex$' 2> /dev/null | wc -l; }
list_open() { [ "$(program_windows)" -gt 1 ]; }
list_closed() { [ "$(program_windows)" -eq 1 ]; }
# The banner's browser engine runs in processes of its own, started with the strip.
banner_started() { pgrep -P "$app_pid" > /dev/null; }
app_gone() { ! kill -0 "$app_pid" 2> /dev/null; }

# launch FILE...: the program ($program, or else $app) with the files listed; sets $app_pid
# and $window.
launch() {
    "${program:-$app}" --banner-url http://127.0.0.1:9/ "$@" > "$work/app.log" 2>&1 5<&- &
    app_pid=$!
    # The web banner starts right after the first paint; where the platform cannot keep
    # the window's surface, Qt creates the window anew then, so its id is looked up once
    # the banner has started.
    until_within 20 banner_started || fail "the banner did not start"
    window=$(x11_window '^QuorvexV1\.0 $')
    [ -n "$window" ] || fail "the main window did not appear"
    ! grep -q XDG_RUNTIME_DIR "$work/app.log" || fail "Qt complained about the runtime folder"
}

# fixed_frame: the window manager offers no maximising for the window, which is of fixed
# size (its least and greatest sizes are the same), and offers minimising.
fixed_frame() {
    local actions hints
    actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS) || return 1
    case $actions in *MAXIMIZE*) return 1 ;; esac
    case $actions in *_NET_WM_ACTION_MINIMIZE*) ;; *) return 1 ;; esac
    hints=$(xprop -id "$window" WM_NORMAL_HINTS) || return 1
    local least greatest
    least=$(sed -n 's/.*minimum size: //p' <<< "$hints")
    greatest=$(sed -n 's/.*maximum size: //p' <<< "$hints")
    [ -n "$least" ] && [ "$least" = "$greatest" ]
}

# runtime_folder: the runtime folder the program set for itself, as its web engine's
# processes have it.
runtime_folder() {
    local child
    child=$(pgrep -P "$app_pid" | head -n 1)
    [ -n "$child" ] && tr '\0' '\n' < "/proc/$child/environ" | sed -n 's/^XDG_RUNTIME_DIR=//p'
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
    local box
    box=$(x11_window '^Quorvex$')
    [ -n "$box" ] || fail "no information box after the run"
    xdotool windowfocus --sync "$box" key Return
    until_within 5 hidden '^Quorvex$' || fail "the information box did not close on Enter"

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
x11_start_window_manager || fail "openbox did not start"

# With the mouse.
mkdir "$work/mouse"
start_window "$work/mouse"
fixed_frame || fail "the window can be maximised or resized: $(xprop -id "$window" \
    _NET_WM_ALLOWED_ACTIONS WM_NORMAL_HINTS)"
runtime=$(runtime_folder)
[ -n "$runtime" ] && [ "$(stat -c %F:%a:%u "$runtime")" = "directory:700:$(id -u)" ] ||
    fail "no runtime folder of the program's own: '$runtime'"
# The program takes its input in the order sent, so what is typed after a click goes where
# the click put the focus.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
click 130 15                         # Edit1
xdotool type --delay 30 abc
click 364 15                         # Edit2
xdotool type --delay 30 xyz
click 126 282                        # ComboBox1 opens its list
until_within 5 list_open || fail "the export format's list did not open"
xdotool key --delay 80 Down Down Return
until_within 5 list_closed || fail "the export format's list did not close"
click 400 284                        # Button1, "开始转换"
finish_run "$work/mouse"
[ ! -e "$runtime" ] || fail "the runtime folder $runtime was left behind"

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

# "导入" with the keyboard: "*.srt" typed in the dialog's file name field filters its list
# and leaves it open; then everything it lists is selected and opened: the two folders are
# walked as dropped ones are (the filter only chooses what the dialog lists), with the one
# file the filter lets through; the file it hides stays out of the run.
mkdir -p "$work/import/one" "$work/import/two"
for file in one/a.txt two/b.txt c.srt d.txt; do printf 'abc' > "$work/import/$file"; done
pushd "$work/import" > /dev/null
launch
popd > /dev/null
click 218 284                                # Button6, "导入"
dialog=$(x11_window '^导入TXT文件$') || fail "the import dialog did not open"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 30 '*.srt'
xdotool key --delay 80 Return                # filters: the dialog stays
xdotool key --delay 80 shift+Tab ctrl+a Return   # the list: all it lists, opened
until_within 10 hidden '^导入TXT文件$' || fail "the import dialog did not close"
click 130 15
xdotool type --delay 30 abc
click 364 15
xdotool type --delay 30 xyz
click 400 284
box=$(x11_window '^Quorvex$') || fail "no information box after the run of imported files"
xdotool windowfocus --sync "$box" key Return
until_within 5 hidden '^Quorvex$' || fail "the information box did not close"
for file in one/a.txt two/b.txt c.srt; do
    [ "$(cat "$work/import/$file")" = xyz ] || fail "$file was not imported and converted"
done
[ "$(cat "$work/import/d.txt")" = abc ] && [ ! -e "$work/import/d.txt.bak" ] ||
    fail "d.txt, hidden by the filter, was imported"
kill "$app_pid" 2> /dev/null
wait "$app_pid" 2> /dev/null
app_pid=
passed=$((passed + 1))

# to_find_box: from "开始转换", where the focus starts, to the text to find.
to_find_box() {
    xdotool windowfocus --sync "$window"
    xdotool key --delay 80 Tab Tab Tab Tab Tab Tab
}

# type_texts FIND REPLACEMENT: typed into the find box, where the focus is, and the
# replacement box; the focus then moves on to "开始转换".
type_texts() {
    xdotool type --delay 30 "$1"
    xdotool key --delay 80 Tab                       # Edit2
    xdotool type --delay 30 "$2"
    xdotool key --delay 80 Tab
}

# preview_shows TEXT: "预览更改" from the first row's menu shows TEXT, read as it is shown:
# selected in the preview's text and copied to the clipboard. The preview is closed again.
clipboard_has() { xclip -selection clipboard -t UTF8_STRING -o 2> /dev/null | grep -qF -- "$1"; }
preview_shows() {
    local preview
    xdotool mousemove --window "$window" 200 55 click 3   # the first row's menu
    until_within 5 list_open || return 1
    xdotool key --delay 80 Down Return                   # "预览更改"
    preview=$(x11_window '^预览更改$') || return 1
    xdotool mousemove --window "$preview" 100 100 click 1 key --delay 80 ctrl+a ctrl+c
    until_within 5 clipboard_has "$1" || return 1
    xdotool windowfocus --sync "$preview" key Escape
    until_within 5 hidden '^预览更改$'
}

end_window() {
    kill "$app_pid" 2> /dev/null
    wait "$app_pid" 2> /dev/null
    app_pid=
}

# "正则表达式" in the find box's menu, opened with the menu key (the last entry but two),
# makes the text to find a pattern and its replacement a template, for the preview and the
# run; the choice is in the configuration folder and the next start has it: there a pattern
# that does not compile is the run's error, and the file is left as it was. Alt+W there
# turns "全字匹配" on, and that is remembered too.
mkdir "$work/options"
printf 'a1 b22 c333\n' > "$work/options/groups.txt"
launch "$work/options/groups.txt"
to_find_box
xdotool key Menu
until_within 5 list_open || fail "the menu key opened no menu in the find box"
xdotool key --delay 80 Up Up Up Return
until_within 5 list_closed || fail "the find box's menu did not close"
type_texts '([a-z])(\d+)' '$2$1'
preview_shows '+1a 22b 333c' || fail "the preview did not show the pattern's replacement"
xdotool windowfocus --sync "$window"
click 400 284                                             # "开始转换"
box=$(x11_window '^Quorvex$') || fail "no box after the pattern run"
xdotool windowfocus --sync "$box" key Return
until_within 5 hidden '^Quorvex$' || fail "the box did not close on Enter"
[ "$(cat "$work/options/groups.txt")" = "1a 22b 333c" ] ||
    fail "the pattern did not replace: $(cat "$work/options/groups.txt")"
grep -qx 'regex=true' "$XDG_CONFIG_HOME/Quorvex/Quorvex.conf" ||
    fail "the option was not remembered in $XDG_CONFIG_HOME"
end_window
printf 'a(b\n' > "$work/options/literal.txt"
launch "$work/options/literal.txt"
to_find_box
type_texts 'a(b' 'x'
xdotool key Return                                        # "开始转换"
box=$(x11_window '^Quorvex$') || fail "a pattern that does not compile showed no error"
[ "$(cat "$work/options/literal.txt")" = "a(b" ] && [ ! -e "$work/options/literal.txt.bak" ] ||
    fail "a pattern that does not compile touched the file (or the next start took it as text)"
xdotool windowfocus --sync "$box" key Return
until_within 5 hidden '^Quorvex$' || fail "the error box did not close on Enter"
xdotool windowfocus --sync "$window" key alt+w
until_within 5 grep -qx 'whole_word=true' "$XDG_CONFIG_HOME/Quorvex/Quorvex.conf" ||
    fail "Alt+W did not turn 全字匹配 on"
end_window
passed=$((passed + 1))

clipboard() { xclip -selection clipboard -t UTF8_STRING -o 2> /dev/null; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
clipboard_starts() { case "$(clipboard)" in "$1"*) return 0 ;; esac; return 1; }

# "出错时继续" in the find box's menu (the fourth entry from the end, past the separator)
# lets a run go on past a file that cannot be opened: the third file is converted, and one
# box ends the run, its counts read back with Ctrl+C. A configuration of its own, so the
# options chosen above do not hold here.
mkdir "$work/keep-going"
printf 'abc\n' > "$work/keep-going/1.txt"
printf 'abc\n' > "$work/keep-going/3.txt"
XDG_CONFIG_HOME=$work/config-keep-going launch "$work/keep-going/1.txt" \
    "$work/keep-going/2.txt" "$work/keep-going/3.txt"
to_find_box
xdotool key Menu
until_within 5 list_open || fail "the menu key opened no menu in the find box"
xdotool key --delay 80 Up Up Up Up Return
until_within 5 list_closed || fail "the find box's menu did not close"
type_texts 'abc' 'xyz'
xdotool key Return                                        # "开始转换"
box=$(x11_window '^Quorvex$') || fail "no box after the run that went on"
xdotool windowfocus --sync "$box" key ctrl+c
until_within 5 clipboard_starts '已转换替换完毕'$'\n''已转换 2 个文件' ||
    fail "the end box read: $(xclip -selection clipboard -o 2> /dev/null)"
xdotool windowfocus --sync "$box" key Return
until_within 5 hidden '^Quorvex$' || fail "the end box did not close on Enter"
[ "$(cat "$work/keep-going/3.txt")" = xyz ] ||
    fail "the run did not go on past the failing file: $(cat "$work/keep-going/3.txt")"
grep -qx 'keep_going=true' "$work/config-keep-going/Quorvex/Quorvex.conf" ||
    fail "出错时继续 was not remembered"
end_window
passed=$((passed + 1))

# A file that cannot be opened, under a path of about 300 characters of Chinese folders: the
# error box shows the whole text, the box on the screen and at most about two thirds of its
# width, and Ctrl+C there copies the whole text as it is.
long=$work/missing
while [ ${#long} -lt 296 ]; do long=$long/数据目录/子文件夹二号; done
long=${long:0:296}.txt
export QUORVEX_REPORT_BOXES=1
program=$timed launch "$long"
to_find_box
type_texts abc xyz
xdotool key Return                                        # "开始转换"
box=$(x11_window '^Quorvex$') || fail "a missing file showed no error box"
xdotool windowfocus --sync "$box" key ctrl+c
expected="Cannot open file \"$long\". No such file or directory."
until_within 5 clipboard_is "$expected" ||
    fail "the error box gave to copy: $(xclip -selection clipboard -o 2> /dev/null)"
eval "$(xdotool getwindowgeometry --shell "$box")"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1024 ] && [ $((Y + HEIGHT)) -le 768 ] ||
    fail "the error box is not on the screen: ${WIDTH}x$HEIGHT at $X,$Y"
[ "$WIDTH" -le $((1024 * 2 / 3)) ] || fail "the error box is $WIDTH wide"
if [ -n "$timed" ]; then
    until_within 5 grep -q '^quorvex: box .* its text' "$work/app.log" ||
        fail "the probe told nothing of the error box"
    grep -q '^quorvex: box .* shows all of its text$' "$work/app.log" ||
        fail "the error box cuts its text: $(grep '^quorvex: box' "$work/app.log")"
fi
xdotool windowfocus --sync "$box" key Return
until_within 5 hidden '^Quorvex$' || fail "the error box did not close on Enter"
unset QUORVEX_REPORT_BOXES
end_window
passed=$((passed + 1))

# start_held_run DIR: the program with DIR's files first, held and last listed, replacing
# abc by xyz, and a run started that waits at "held": the test holds its lock, as another
# program converting it would. Returns once "first" is converted, so the run has got that far.
start_held_run() {
    held_files=()
    for name in first held last; do
        held_files+=("$1/$name.txt")
        printf abc > "$1/$name.txt"
    done
    exec 5< "${held_files[1]}"
    flock -n 5 || fail "the test could not lock ${held_files[1]}"
    launch "${held_files[@]}"
    click 130 15
    xdotool type --delay 30 abc
    click 364 15
    xdotool type --delay 30 xyz
    click 400 284
    until_within 20 test -e "${held_files[0]}.bak" || fail "the run did not start"
}

# stopped_at_held: the file before the stop is converted with its backup; it and the files
# after it are as they were, and no temporary file is left.
stopped_at_held() {
    [ "$(cat "${held_files[0]}")" = xyz ] && [ "$(cat "${held_files[0]}.bak")" = abc ] ||
        fail "the file before the stop is not converted with its backup"
    for name in "${held_files[@]:1}"; do
        [ "$(cat "$name")" = abc ] && [ ! -e "$name.bak" ] || fail "$name is not as it was"
    done
    [ -z "$(find "$(dirname "${held_files[0]}")" -name '.quorvex-*')" ] ||
        fail "a temporary file was left"
}

# end_program: waits for the program to end by itself; its exit status is in $code.
end_program() {
    until_within 20 app_gone || fail "the program did not end"
    wait "$app_pid"
    code=$?
    app_pid=
    exec 5<&-
}

# SIGTERM during a run stops it at the file being converted, without a question, and ends
# the program with 143.
mkdir "$work/signal"
start_held_run "$work/signal"
kill -TERM "$app_pid"
end_program
[ "$code" -eq 143 ] || fail "SIGTERM during a run: exit $code, not 143"
grep -qx 'quorvex: stopped by SIGTERM' "$work/app.log" || fail "SIGTERM ended the program unheard"
stopped_at_held
passed=$((passed + 1))

# Closing the window through the window manager (Alt+F4) during a run asks "停止转换？";
# 是, the default, stops the run at the file being converted, and the window closes: the
# program ends normally.
mkdir "$work/close"
start_held_run "$work/close"
xdotool windowactivate --sync "$window" key alt+F4
question=$(x11_window '^转换替换$') || fail "closing during a run asked nothing"
xdotool windowactivate --sync "$question" key Return
end_program
[ "$code" -eq 0 ] || fail "closed during a run: exit $code, not 0"
stopped_at_held
passed=$((passed + 1))

# Esc asks the same; 否 (Esc again) lets the run go on, and it completes once the file it
# waits for is free.
mkdir "$work/escape"
start_held_run "$work/escape"
xdotool windowactivate --sync "$window" key Escape
question=$(x11_window '^转换替换$') || fail "Esc during a run asked nothing"
xdotool windowactivate --sync "$question" key Escape
until_within 5 hidden '^转换替换$' || fail "the question did not close on Esc"
exec 5<&-
box=$(x11_window '^Quorvex$') || fail "the run did not complete after 否"
for name in "${held_files[@]}"; do
    [ "$(cat "$name")" = xyz ] || fail "$name was not converted after 否"
done
kill "$app_pid" 2> /dev/null
wait "$app_pid" 2> /dev/null
app_pid=
passed=$((passed + 1))

# A start writes nothing on standard error but the program's own notes: as an ordinary user
# (where the web engine runs sandboxed) nothing at all up to the stop; QUORVEX_DEBUG=1 lets
# the web engine's own report through.
quiet_start() {
    "$@" --banner-url http://127.0.0.1:9/ > /dev/null 2> "$work/start.err" &
    app_pid=$!
    until_within 20 banner_started || fail "the banner did not start"
    x11_window '^QuorvexV1\.0 $' > /dev/null || fail "the main window did not appear"
    sleep 2  # the banner's page loads (and fails) meanwhile
    kill -TERM "$app_pid"
    end_program
}
if [ "$(id -u)" -eq 0 ]; then
    chmod 711 "$work"  # the ordinary user reaches its home below it
    home=$work/ordinary-home
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    chown -R nobody: "$home"
    quiet_start setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" "$app"
    [ "$(cat "$work/start.err")" = "quorvex: stopped by SIGTERM" ] ||
        fail "standard error at an ordinary user's start: $(cat "$work/start.err")"
    QUORVEX_DEBUG=1 quiet_start "$app"
    grep -q '^qt.webenginecontext:' "$work/start.err" ||
        fail "QUORVEX_DEBUG=1 did not let the web engine's report through"
    passed=$((passed + 1))
fi

echo "e2e: $passed passed, 0 failed"
