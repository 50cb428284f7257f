# Sourced by the scripts that drive the window program on a private X server (Xvfb).
# Starts the server on a free display, exports DISPLAY and stops it on exit.

x11_start() {
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$display_file" 2> /dev/null &
    x11_server=$!
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
    [ "$DISPLAY" != ":" ]
}

x11_stop() {
    [ -n "${x11_server:-}" ] && kill "$x11_server" 2> /dev/null
    wait 2> /dev/null
}

# x11_window TITLE_REGEX: the id of the visible window with that title, waiting up to 10 s.
x11_window() {
    timeout 10 xdotool search --sync --onlyvisible --name "$1" 2> /dev/null | head -n 1
}
