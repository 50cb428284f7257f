# Sourced by the scripts that wait for a program to reach a state: a deadline instead of a
# fixed pause, so that a slow machine is given time and a fast one is not kept waiting.

# until_within SECONDS COMMAND...: polls the command until it succeeds or the time is up.
until_within() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

# catches_signal PID NUMBER: the process has put in its own handler for the signal.
catches_signal() {
    local mask
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2> /dev/null) || return 1
    [ -n "$mask" ] && (((0x$mask >> ($2 - 1)) & 1))
}

# has_open PID NAME: one of the process's descriptors is open on a file called NAME.
has_open() {
    local fd
    for fd in /proc/"$1"/fd/*; do
        [ "$(basename "$(readlink "$fd" 2> /dev/null)")" = "$2" ] && return 0
    done
    return 1
}
