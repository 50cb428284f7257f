# Sourced by the scripts that drive the window program on a private X server (Xvfb).
# Starts the server on a free display, exports DISPLAY and stops it on exit.

x11_start() {
    local display_file
    display_file=$(mktemp)
    # -noreset: by default the server resets whenever its last client leaves, and a client
    # that connects during the reset is turned away; the searches below come and go, so
    # without it the program itself could fail to open the display.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$display_file" 2> /dev/null &
    x11_server=$!
    for _ in $(seq 400); do
        [ -s "$display_file" ] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
    [ "$DISPLAY" != ":" ]
}

# x11_start_window_manager: openbox on the server, as people meet the window: frames, focus,
# and Alt+F4 sent as the window manager's close request. Waits until it manages the screen
# (it then answers for the desktops).
x11_start_window_manager() {
    openbox --sm-disable > /dev/null 2>&1 &
    x11_window_manager=$!
    local deadline=$((SECONDS + 20))
    until xdotool get_desktop > /dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

x11_stop() {
    [ -n "${x11_window_manager:-}" ] && kill "$x11_window_manager" 2> /dev/null
    [ -n "${x11_server:-}" ] && kill "$x11_server" 2> /dev/null
    wait 2> /dev/null
}

# x11_window TITLE_REGEX: the id of the visible window with that title, waiting up to 20 s.
# Debian 12's xdotool exits with a BadWindow error when any window on the server goes away
# while it searches (the program creates and drops helper windows as it starts), and its
# --sync loop dies with it, so the search is repeated here instead. The id is taken once two
# searches half a second apart agree, because the window may be recreated early on.
x11_window() {
    local deadline=$((SECONDS + 20)) found previous=
    while [ "$SECONDS" -lt "$deadline" ]; do
        found=$(x11_visible "$1" | head -n 1)
        if [ -n "$found" ] && [ "$found" = "$previous" ]; then
            echo "$found"
            return 0
        fi
        previous=$found
        sleep 0.5
    done
    return 1
}

# x11_visible TITLE_REGEX: the ids of the visible windows with that title now, one a line;
# a search cut short by the error above is repeated, so an empty answer means none.
x11_visible() {
    local ids errors
    errors=$(mktemp)
    for _ in $(seq 20); do
        ids=$(xdotool search --onlyvisible --name "$1" 2> "$errors")
        if ! grep -q 'X Error' "$errors"; then
            rm -f "$errors"
            [ -z "$ids" ] || echo "$ids"
            return 0
        fi
        sleep 0.1
    done
    rm -f "$errors"
    return 1
}
