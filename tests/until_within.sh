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
