# Sourced by the window's benchmarks (after setting $root and $build): a private X server,
# a work folder that is removed at the end, and the program with its timing probes.
source "$root/tests/x11_session.sh"

# window_bench_begin NAME: the work folder ($work), removed on exit with the program and the
# server; the banner points nowhere, so nothing leaves the machine.
window_bench_begin() {
    work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-$1.XXXXXX")
    trap window_bench_end EXIT
    export LC_ALL=C.UTF-8
    unset QUORVEX_CODEPAGE
    # The options the user's window remembers stay out of the timings.
    export XDG_CONFIG_HOME=$work/config
    banner=${BANNER_URL:-http://127.0.0.1:9/}
}

window_bench_end() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2> /dev/null
    x11_stop
    rm -rf "$work"
}

# start_timed FILE...: quorvex-timed with the files listed, its output in $work/app.log;
# returns once its banner has started (sets $app_pid and $window).
start_timed() {
    "$build/quorvex-timed" --banner-url "$banner" "$@" > "$work/app.log" 2>&1 &
    app_pid=$!
    window=$(x11_window '^QuorvexV1\.0 $')
    sleep 3  # the banner's browser engine starts after the first paint
    window=$(x11_window '^QuorvexV1\.0 $')
}

# end_program: ends the program and forgets it.
end_program() {
    kill "$app_pid" 2> /dev/null || true
    wait "$app_pid" 2> /dev/null || true
    app_pid=
}
