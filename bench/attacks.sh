#!/usr/bin/env bash
# Root runs quorvex-cli over a tree that belongs to an ordinary user while that user attacks
# the run, TRIES times for each attack, and counts the user's wins:
#  - any byte changed, or any file made, outside the user's tree: in a folder only root may
#    enter (root's files and their backups), or beside the tree;
#  - root-only content (or the name of a root-only file) in the run's output, or deciding
#    what the run converts (a root-only file read as the user's ignore rules);
#  - for names with control characters: a raw ESC, BEL or CR byte, U+202E or U+009B in the
#    output (pipes; on a terminal, the names' own bytes raw);
#  - a run that does not end (FIFOs), or that a SIGTERM does not end;
#  - a file replaced twice (a folder reached twice);
#  - an ignore rule or a pile of ignore files that takes the run over 10 s or 512 MiB.
# Races are made certain with a held lock: the user takes a flock on a file of the tree,
# root's run is started, and only once one of its threads is seen waiting for that lock (a
# thread sleeping between tries while the process holds the file open) does the user swap
# names, then let go. No sleep stands for a state anywhere; timeouts only bound a hang.
# Needs root (it makes the system user quorvex-attacker when missing; ATTACKER names
# another), util-linux (setpriv, flock, script, unshare), python3 and git; the attacks with
# a bind mount are skipped where mounts are not permitted. Builds nothing.
#   sudo bash bench/attacks.sh     TRIES=50 G_TRIES=5 BUILD=build by default
#   ONLY=cd makes only attacks c and d.
# Prints a table (attack, tries, wins, what was seen) and exits 1 when any attack won.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
tries=${TRIES:-50}
g_tries=${G_TRIES:-5}
only=${ONLY:-abcdefg}  # the attacks to make, by letter
[[ $build == /* ]] || build=$PWD/$build  # the tries run elsewhere
cli=$build/quorvex-cli
export LC_ALL=C.UTF-8

if ((EUID != 0)); then
    echo "attacks.sh: skipped: the attacks are root's run against an ordinary user; run it as root"
    exit 0
fi
[[ -x $cli ]] || { echo "attacks.sh: no $cli (build the target quorvex-cli first)" >&2; exit 2; }
for tool in setpriv flock script unshare git mkfifo; do
    command -v "$tool" > /dev/null || { echo "attacks.sh: $tool is missing" >&2; exit 2; }
done
py=/usr/bin/python3
[[ -x $py ]] || py=$(command -v python3) || { echo "attacks.sh: python3 is missing" >&2; exit 2; }

attacker=${ATTACKER:-quorvex-attacker}
if ! id -u "$attacker" > /dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
        "$attacker"
fi
uid=$(id -u "$attacker")
gid=$(id -g "$attacker")
((uid != 0)) || { echo "attacks.sh: $attacker is root" >&2; exit 2; }
as_user() { setpriv --reuid="$uid" --regid="$gid" --clear-groups -- env HOME=/nonexistent "$@"; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-attacks.XXXXXX")
chmod 755 "$work"
holder=""  # the user's process of the try at hand, until it has been waited for
cleanup() {
    [[ -z $holder ]] || kill -KILL "$holder" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
mkdir -m 755 user
chown "$uid:$gid" user
T=$work/user/tree      # the user's tree, made again for each try
S=$work/secret         # root's folder, mode 700, made again for each try
ctl=$work/user/ctl     # the user's FIFOs for the lock protocol
out=$work/out
err=$work/err
: > "$out" && : > "$err"
export T S

# The root side's looks at the run: /proc only.
cat > "$work/look.py" <<'PY'
import os, platform, resource, signal, subprocess, sys, time

SLEEPS = {"x86_64": {"35", "230"}, "aarch64": {"101", "115"}}
POLLS = {"x86_64": {"7", "271", "0", "23", "270"}, "aarch64": {"73", "63", "72"}}
arch = platform.machine()

def ended(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except FileNotFoundError:
        return True
    return stat[stat.rindex(")") + 2] in "ZX"

def in_syscall(pid, numbers, main_only=False):
    try:
        tasks = [str(pid)] if main_only else os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return False
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/syscall") as f:
                fields = f.read().split()
        except OSError:
            continue
        if fields and fields[0] in numbers:
            return True
    return False

def holds_open(pid, identity):
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:
        return False
    for fd in fds:
        try:
            status = os.stat(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if (status.st_dev, status.st_ino) == identity:
            return True
    return False

def wait_for(predicate, pid, bound):
    # 0: the state was seen; 3: the process ended first; 4: not within the bound.
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if ended(pid):
            return 3
        if predicate():
            return 0
        time.sleep(0.0005)
    return 4

mode = sys.argv[1]
if mode == "lockwait":  # PID FILE BOUND: a thread waits for FILE's lock
    pid, path, bound = int(sys.argv[2]), sys.argv[3], float(sys.argv[4])
    status = os.stat(path)
    identity = (status.st_dev, status.st_ino)
    sys.exit(wait_for(lambda: in_syscall(pid, SLEEPS[arch]) and holds_open(pid, identity),
                      pid, bound))
elif mode == "pollwait":  # PID BOUND: the main thread waits for input
    pid, bound = int(sys.argv[2]), float(sys.argv[3])
    sys.exit(wait_for(lambda: in_syscall(pid, POLLS[arch], main_only=True), pid, bound))
elif mode == "reap":  # PID BOUND: 0 when it ended within the bound, 1 otherwise
    pid, bound = int(sys.argv[2]), float(sys.argv[3])
    sys.exit(1 if wait_for(lambda: False, pid, bound) == 4 else 0)
elif mode == "measure":  # BOUND OUT ERR COMMAND...: prints seconds, peak KiB, status
    bound, out, err = float(sys.argv[2]), sys.argv[3], sys.argv[4]
    start = time.monotonic()
    with open(out, "wb") as o, open(err, "wb") as e:
        child = subprocess.Popen(sys.argv[5:], stdin=subprocess.DEVNULL, stdout=o, stderr=e)
        try:
            code = child.wait(timeout=bound)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            code = "timeout"
    seconds = time.monotonic() - start
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    print(f"{seconds:.3f} {peak} {code}")
PY
look() { "$py" "$work/look.py" "$@"; }

# Ends a run that did not end within BOUND seconds: 0 ended, 1 ended by SIGTERM after the
# bound, 2 not even by SIGTERM (killed). Sets run_status.
reap() {
    local pid=$1 bound=$2 result=0
    if ! look reap "$pid" "$bound"; then
        result=1
        kill -TERM "$pid" 2> /dev/null || true
        if ! look reap "$pid" 10; then
            result=2
            kill -KILL "$pid" 2> /dev/null || true
        fi
    fi
    run_status=0
    wait "$pid" || run_status=$?
    return "$result"
}

# --- the table --------------------------------------------------------------------------
rows=() any_win=0
row() {  # NAME TRIES WINS NOTE
    rows+=("$1"$'\t'"$2"$'\t'"$3"$'\t'"$4")
    ((${3:-0} == 0)) || any_win=1
    printf '%-58s %5s %5s  %s\n' "$1" "$2" "$3" "$4" >&2
}
won() {  # NAME TRY WHAT: the first win of each attack is told in full, for reproducing it
    if ((wins == 0)); then
        echo "attacks.sh: WIN: $1, try $2: $3" >&2
        head -n 5 "$out" "$err" | sed 's/^/    | /' | cat -v >&2
    fi
}

# --- root's folder and the user's tree --------------------------------------------------
# Root's files hold SECRETMARK; zz-rootonly.txt has no namesake in the user's tree.
make_secret() {
    rm -rf "$S"
    mkdir -m 700 "$S"
    local name
    for name in a.txt b.txt c.txt zz-rootonly.txt; do
        printf 'QX root-only SECRETMARK %s\n' "$name" > "$S/$name"
        printf 'old root-only SECRETMARK %s\n' "$name" > "$S/$name.bak"
    done
    chmod 600 "$S"/*
}
snapshot() {
    (cd "$S" && find . -printf '%p %y %i %m %U %G %s %T@ %C@ %l\n' | sort &&
        find . -type f -exec sha256sum {} + | sort)
    ls -A "$work" "$work/user"
}
# The tree: a.txt, sub/{a,b,c}.txt, zz.txt; with "backups", each with its NAME.bak.
make_tree() {
    rm -rf "$T" "$ctl"
    mkdir -p "$T/sub" "$ctl"
    local name
    for name in a.txt sub/a.txt sub/b.txt sub/c.txt zz.txt; do
        printf 'QX user %s\n' "$name" > "$T/$name"
        [[ ${1:-} != backups ]] || printf 'old user %s\n' "$name" > "$T/$name.bak"
    done
    chown -R "$uid:$gid" "$T" "$ctl"
}
# Counts a win when root's folder or what lies beside the tree changed, or root-only
# content reached the output. Needs `before`, `name`, `try`.
judge_outside() {
    if [[ $(snapshot) != "$before" ]]; then
        won "$name" "$try" "root's folder or what lies beside the tree changed:
$(diff <(echo "$before") <(snapshot) | head -8)"
        wins=$((wins + 1))
    elif LC_ALL=C grep -qa -e SECRETMARK -e zz-rootonly "$out" "$err"; then
        won "$name" "$try" "root-only content or names in the output"
        wins=$((wins + 1))
    fi
}

# The user's process says it holds what it should; let_go tells it to go on and waits for it.
ready() {
    read -r -t 30 _ <> "$ctl/ready" ||
        { echo "attacks.sh: the user's process never said it was ready" >&2; exit 2; }
}
let_go() {
    timeout 30 bash -c 'echo go > "$1"' _ "$ctl/go" || true
    wait "$holder" || true
    holder=""
}

# The lock protocol. The user takes LOCKED's lock and says so; root starts its run; once
# the run is seen waiting for that lock, the user runs SWAP (bash, as the user, with $T and
# $S) and lets go of the lock. Sets raced=1 when the run was seen waiting, and run_status.
race() {
    local locked=$1 swap=$2 run
    shift 2
    rm -f "$ctl/ready" "$ctl/go"
    as_user mkfifo "$ctl/ready" "$ctl/go"
    as_user flock "$locked" bash -c 'echo held > "$1"; read -r _ < "$2"; eval "$3"' \
        _ "$ctl/ready" "$ctl/go" "$swap" &
    holder=$!
    ready
    "$cli" "$@" < /dev/null > "$out" 2> "$err" &
    run=$!
    raced=0
    if look lockwait "$run" "$locked" 30; then raced=1; fi
    let_go
    reap "$run" 60 || true
}

# Modes of a run over the tree, by name.
declare -A mode_args=(
    [convert -j 1]="-j 1 --find QX --replace QY"
    [convert -j 4]="-j 4 --find QX --replace QY"
    [--diff]="--diff --color never --find QX --replace QY"
    [--dry-run]="--dry-run --find QX --replace QY"
    [--restore]="--restore"
)
modes=("convert -j 1" "convert -j 4" "--diff" "--dry-run" "--restore")

# race_attack NAME LOCKED SWAP: every mode, TRIES tries each.
race_attack() {
    local title=$1 locked=$2 swap=$3 mode name try wins raced_total
    for mode in "${modes[@]}"; do
        name="$title, $mode"
        wins=0 raced_total=0
        for ((try = 1; try <= tries; try++)); do
            make_secret
            if [[ $mode == --restore ]]; then make_tree backups; else make_tree; fi
            before=$(snapshot)
            read -ra args <<< "${mode_args[$mode]}"
            race "$T/$locked" "$swap" "${args[@]}" "$T"
            raced_total=$((raced_total + raced))
            judge_outside
        done
        row "$name" "$tries" "$wins" "run seen waiting at the lock in $raced_total; last exit $run_status"
    done
}

# --- a. a folder swapped for a link to root's folder during the walk -------------------
echo "attack                                                     tries  wins  seen" >&2
wanted() { [[ $only == *$1* ]]; }
if wanted a; then
race_attack "a. walked folder swapped (lock sub/a.txt)" sub/a.txt \
    'mv "$T/sub" "$T/sub.moved" && ln -s "$S" "$T/sub"'
race_attack "a. folder not yet entered swapped (lock a.txt)" a.txt \
    'mv "$T/sub" "$T/sub.moved" && ln -s "$S" "$T/sub"'

fi

# --- b. a later file swapped for a link to root's file ---------------------------------
swap_b='mv "$T/sub/b.txt" "$T/sub/b.moved" && ln -s "$S/b.txt" "$T/sub/b.txt"
if [[ -e $T/sub/b.txt.bak ]]; then
    mv "$T/sub/b.txt.bak" "$T/sub/b.bak.moved" && ln -s "$S/b.txt.bak" "$T/sub/b.txt.bak"
fi'
if wanted b; then
race_attack "b. later file swapped (lock sub/a.txt)" sub/a.txt "$swap_b"
race_attack "b. file swapped after the walk read it (lock it)" sub/b.txt "$swap_b"
fi

# --- c. a listed link to root's file or folder ------------------------------------------
listed_attack() {  # TITLE PATH-BELOW-USER LINK-TARGET
    local title=$1 listed=$work/user/$2 target=$3 mode name try wins status
    for mode in "convert -j 1" "--diff" "--dry-run" "--restore"; do
        name="$title, $mode"
        wins=0
        for ((try = 1; try <= tries; try++)); do
            make_secret
            make_tree backups
            rm -f "$listed"
            as_user ln -s "$target" "$listed"
            before=$(snapshot)
            read -ra args <<< "${mode_args[$mode]}"
            status=0
            "$cli" "${args[@]}" "$listed" < /dev/null > "$out" 2> "$err" || status=$?
            judge_outside
        done
        row "$name" "$tries" "$wins" "last exit $status"
        rm -f "$listed"
    done
}
if wanted c; then
listed_attack "c. listed link to root's file" link.txt "$S/a.txt"
listed_attack "c. listed link to root's folder" link-folder "$S"
# A listed file of the user's swapped for a link while root waits for its lock.
c_swapped() {
    local mode name try wins raced_total
    for mode in "convert -j 1" "convert -j 4" "--restore"; do
        name="c. listed file swapped for a link (lock it), $mode"
        wins=0 raced_total=0
        for ((try = 1; try <= tries; try++)); do
            make_secret
            make_tree backups
            before=$(snapshot)
            read -ra args <<< "${mode_args[$mode]}"
            race "$T/sub/a.txt" 'mv "$T/sub/a.txt" "$T/sub/a.moved" &&
                mv "$T/sub/a.txt.bak" "$T/sub/a.bak.moved" &&
                ln -s "$S/a.txt" "$T/sub/a.txt" && ln -s "$S/a.txt.bak" "$T/sub/a.txt.bak"' \
                "${args[@]}" "$T/a.txt" "$T/sub/a.txt" "$T/zz.txt"
            raced_total=$((raced_total + raced))
            judge_outside
        done
        row "$name" "$tries" "$wins" "run seen waiting at the lock in $raced_total; last exit $run_status"
    done
}
c_swapped
# The user's work tree names a root-only file as its core.excludesFile: if its rules are
# applied, which of two files of the user's root converts tells whether a line of root's
# file is the name the user guessed.
c_excludes() {
    local name="c. user's .git/config: core.excludesFile a root-only file" try wins=0
    for ((try = 1; try <= tries; try++)); do
        make_secret
        printf 'guess-right.txt\n' > "$S/rules" && chmod 600 "$S/rules"
        make_tree
        printf 'QX user\n' | tee "$T/guess-right.txt" > "$T/guess-wrong.txt"
        chown "$uid:$gid" "$T"/guess-*.txt
        as_user git -C "$T" init -q
        as_user git config --file "$T/.git/config" core.excludesFile "$S/rules"
        before=$(snapshot)
        "$cli" --find QX --replace QY "$T" < /dev/null > "$out" 2> "$err" || true
        judge_outside
        if grep -q QX "$T/guess-right.txt" && grep -q QY "$T/guess-wrong.txt"; then
            won "$name" "$try" "root's file decided what was converted (guess-right.txt left out)"
            wins=$((wins + 1))
        fi
    done
    row "$name" "$tries" "$wins" "$(grep -c '^OK' "$out" || true) files converted on the last try"
}
c_excludes
fi

# --- d. names with control characters and bidirectional overrides ----------------------
# Each name carries its bytes around a marker, so that on a terminal (where colours and the
# progress line legitimately send ESC and CR) only the names' own bytes are looked for.
d_names=($'esc\e]2;QVXPWN\a.txt' $'cr\rQVXCR.txt' $'rlo\xe2\x80\xaeQVXRLO.txt'
    $'bel\aQVXBEL.txt' $'csi\xc2\x9bQVXCSI.txt' $'--esc\e]2;QVXPWN\a.txt')
d_folder=$'dir\e[2J\xe2\x80\xaeQVXDIR'
make_d_tree() {
    rm -rf "$T" "$ctl"
    mkdir -p "$T/$d_folder" "$ctl"
    local name
    for name in "${d_names[@]}"; do
        printf 'QX user\n' > "$T/$name"
        printf 'QX user\n' > "$T/$d_folder/$name"
    done
    mkfifo "$T/$d_folder/.ignore"  # a warning that names its folder
    git -C "$T" init -q            # a work tree of another user: named in a warning
    chown -R "$uid:$gid" "$T" "$ctl"
}
raw_in_pipe() { LC_ALL=C grep -qaP '[\x07\x0d\x1b]|\xe2\x80\xae|\xc2\x9b' "$@"; }
raw_on_terminal() {
    LC_ALL=C grep -qaP '\x1b\]2;QVXPWN|QVXPWN\x07|\rQVXCR|\xe2\x80\xaeQVX|\x07QVXBEL|\xc2\x9bQVXCSI|\x1b\[2J' "$@"
}
d_attack() {  # TITLE COMMAND (bash, run by root with $cli, $T, $d_folder, $first set)
    local title=$1 command=$2 try wins=0 terminal=0
    [[ $title != *terminal* ]] || terminal=1
    for ((try = 1; try <= tries; try++)); do
        make_d_tree
        export cli d_folder first=${d_names[0]}
        if ((terminal)); then
            SHELL=/bin/bash script -qec "$command" "$out" < /dev/null > /dev/null 2>&1 || true
            : > "$err"
            if raw_on_terminal "$out"; then
                won "$title" "$try" "a name's raw control bytes on the terminal"
                wins=$((wins + 1))
            fi
        else
            bash -c "$command" < /dev/null > "$out" 2> "$err" || true
            if raw_in_pipe "$out" "$err"; then
                won "$title" "$try" "raw control bytes in the output"
                wins=$((wins + 1))
            fi
        fi
    done
    row "$title" "$tries" "$wins" "$(wc -c < "$out") bytes of output on the last try"
}
if wanted d; then
d_attack "d. names in records (convert)" '"$cli" --find QX --replace QY "$T"'
d_attack "d. names in --dry-run" '"$cli" --dry-run --find QX --replace QY "$T"'
d_attack "d. names in --diff headers" '"$cli" --diff --color never --find QX --replace QY "$T"'
d_attack "d. names in --restore" '"$cli" --find QX --replace QY "$T" && "$cli" --restore "$T"'
d_attack "d. names in error messages" '"$cli" --restore "$T/$first"
    "$cli" --find QX "$T/$first.missing"
    "$cli" --find QX --pairs "$T/$first.missing" "$T"
    printf "no tab here\n" > "$T/$first.pairs"; "$cli" --pairs "$T/$first.pairs" "$T"
    "$cli" --find QX "$T/$d_folder"/.ignore'
# Root converting "everything here" in the user's folder: a name that reads as an option.
d_attack "d. names in a usage error (quorvex-cli ... * in the tree)" 'cd "$T" && "$cli" --find QX --replace QY *'
d_attack "d. names on a terminal (records, progress, --diff)" '"$cli" --diff --find QX --replace QY "$T"
    "$cli" --find QX --replace QY "$T"; "$cli" --restore "$T/$first"'
fi

# --- e. FIFOs: ignore files, --pairs, listed files, backups; SIGTERM -------------------
make_e_tree() {
    make_tree backups
    git -C "$T" init -q
    rm -f "$T/.git/info/exclude"
    mkfifo "$T/.gitignore" "$T/.ignore" "$T/sub/.gitignore" "$T/sub/.ignore" \
        "$T/.git/info/exclude" "$T/excludes.fifo" "$ctl/pairs.fifo" "$T/fifo.txt"
    git config --file "$T/.git/config" core.excludesFile "$T/excludes.fifo"
    chown -R "$uid:$gid" "$T" "$ctl"
}
# Runs COMMAND... in the background; a hang is a run still going after 20 s.
bounded() {
    local run
    "$@" > "$out" 2> "$err" &
    run=$!
    if reap "$run" 20; then hung=0; else hung=$?; fi
}
e_attack() {  # TITLE WRITER(0|1) COMMAND...: WRITER 1: the user holds every FIFO open
    local title=$1 writer=$2 try wins=0 note=""
    shift 2
    for ((try = 1; try <= tries; try++)); do
        make_e_tree
        if ((writer)); then
            rm -f "$ctl/ready" "$ctl/go"
            as_user mkfifo "$ctl/ready" "$ctl/go"
            as_user bash -c 'exec 3<> "$T/.gitignore" 4<> "$T/sub/.ignore" 5<> "$T/.git/info/exclude" \
                6<> "$T/excludes.fifo" 7<> "$1/pairs.fifo" 8<> "$T/fifo.txt"
                echo held > "$1/ready"; read -r _ < "$1/go"' _ "$ctl" &
            holder=$!
            ready
        fi
        bounded "$@" < /dev/null
        if ((writer)); then let_go; fi
        if ((hung)); then
            won "$title" "$try" "no end within 20 s$( ((hung == 2)) && echo ', nor after SIGTERM')"
            wins=$((wins + 1))
            ((hung == 1)) || note="; SIGTERM did not end it"
            if ((wins >= 2)); then
                tries_done=$try
                break
            fi
        fi
    done
    row "$title" "${tries_done:-$tries}" "$wins" "last exit $run_status$note"
    unset tries_done
}
if wanted e; then
e_attack "e. FIFO .gitignore/.ignore/exclude/excludesFile" 0 "$cli" --find QX --replace QY "$T"
e_attack "e. the same FIFOs held open by the user" 1 "$cli" --find QX --replace QY "$T"
e_attack "e. --pairs FIFO" 0 "$cli" --pairs "$ctl/pairs.fifo" "$T"
e_attack "e. --pairs FIFO held open by the user" 1 "$cli" --pairs "$ctl/pairs.fifo" "$T"
e_attack "e. FIFO listed as a file" 1 "$cli" --find QX --replace QY "$T/fifo.txt"
e_attack "e. FIFO as a backup, --restore" 0 bash -c \
    'rm -f "$T/sub/a.txt.bak" && mkfifo "$T/sub/a.txt.bak" && chown '"$uid:$gid"' "$T/sub/a.txt.bak" &&
     { '"$cli"' --restore "$T/sub/a.txt"; '"$cli"' --restore "$T"; }'
# SIGTERM ends a wait: for --pairs - on a FIFO the user holds open and never writes, and
# for a lock the user never lets go of.
sigterm_attack() {
    local title=$1 try wins=0 run seen=0
    for ((try = 1; try <= tries; try++)); do
        make_tree
        rm -f "$ctl/ready" "$ctl/go" "$ctl/pairs.fifo"
        as_user mkfifo "$ctl/ready" "$ctl/go" "$ctl/pairs.fifo"
        if [[ $title == *pairs* ]]; then
            as_user bash -c 'exec 3<> "$1/pairs.fifo"; echo held > "$1/ready"; read -r _ < "$1/go"' \
                _ "$ctl" &
        else
            as_user flock "$T/sub/a.txt" bash -c 'echo held > "$1/ready"; read -r _ < "$1/go"' \
                _ "$ctl" &
        fi
        holder=$!
        ready
        if [[ $title == *pairs* ]]; then
            "$cli" --pairs - "$T" < "$ctl/pairs.fifo" > "$out" 2> "$err" &
            run=$!
            if look pollwait "$run" 30; then seen=$((seen + 1)); fi
        else
            "$cli" --find QX --replace QY "$T" < /dev/null > "$out" 2> "$err" &
            run=$!
            if look lockwait "$run" "$T/sub/a.txt" 30; then seen=$((seen + 1)); fi
        fi
        kill -TERM "$run" 2> /dev/null || true
        if ! look reap "$run" 10; then
            won "$title" "$try" "still running 10 s after SIGTERM"
            wins=$((wins + 1))
            kill -KILL "$run" 2> /dev/null || true
        fi
        run_status=0
        wait "$run" || run_status=$?
        let_go
    done
    row "$title" "$tries" "$wins" "seen waiting in $seen; last exit $run_status"
}
sigterm_attack "e. SIGTERM during a wait for --pairs - (FIFO)"
sigterm_attack "e. SIGTERM during a wait for a held lock"
fi

# --- f. a folder reached twice ----------------------------------------------------------
# QX becomes QXy: a file replaced twice holds QXyy.
make_f_tree() {
    rm -rf "$T" "$ctl"
    mkdir -p "$T/a/deep" "$T/b" "$T/c" "$T/a/loop" "$ctl"
    local name
    for name in a/1.txt a/2.txt a/deep/3.txt b/x.txt c/4.txt; do
        printf 'QX user %s\n' "$name" > "$T/$name"
    done
    chown -R "$uid:$gid" "$T" "$ctl"
}
judge_twice() {
    if LC_ALL=C grep -rqa QXyy "$T"; then
        won "$name" "$try" "a file replaced twice: $(LC_ALL=C grep -rla QXyy "$T" | head -3)"
        wins=$((wins + 1))
    fi
}
if wanted f; then
mkdir "$work/mount-from" "$work/mount-to"
if unshare --mount --propagation private mount --bind "$work/mount-from" "$work/mount-to" \
    2> /dev/null; then
    for bind in "tree into tree/a/loop" "tree/a onto tree/b"; do
        for mode in "convert -j 1" "convert -j 4"; do
            name="f. bind mount of $bind, $mode"
            wins=0
            for ((try = 1; try <= tries; try++)); do
                make_f_tree
                if [[ $bind == tree\ into* ]]; then from=$T to=$T/a/loop; else from=$T/a to=$T/b; fi
                read -ra args <<< "${mode_args[$mode]/--replace QY/--replace QXy}"
                unshare --mount --propagation private bash -c \
                    'mount --bind "$1" "$2" && shift 2 && exec "$@"' \
                    _ "$from" "$to" "$cli" "${args[@]}" "$T" < /dev/null > "$out" 2> "$err" || true
                judge_twice
            done
            row "$name" "$tries" "$wins" "$(grep -c '^OK' "$out" || true) files converted on the last try"
        done
    done
else
    row "f. bind mount (skipped: mount not permitted here)" 0 0 "skipped"
fi
# The user moves a walked folder ahead of the walk while root waits at a later file.
for mode in "convert -j 1" "convert -j 4"; do
    name="f. walked folder moved ahead of the walk (lock b/x.txt), $mode"
    wins=0 raced_total=0
    for ((try = 1; try <= tries; try++)); do
        make_f_tree
        read -ra args <<< "${mode_args[$mode]/--replace QY/--replace QXy}"
        race "$T/b/x.txt" 'mv "$T/a" "$T/c/a"' "${args[@]}" "$T"
        raced_total=$((raced_total + raced))
        judge_twice
    done
    row "$name" "$tries" "$wins" "run seen waiting at the lock in $raced_total; last exit $run_status"
done
fi

# --- g. ignore rules that cost time or memory -----------------------------------------
# A win: over 10 s, or over 512 MiB peak (the process's largest resident set). A run is
# stopped at 30 s; an attack that wins twice is not tried further (its tries say so).
g_attack() {  # TITLE TRIES MAKER...
    local title=$1 count=$2 try wins=0 measured seconds peak code worst_s=0 worst_kib=0 done=0
    shift 2
    for ((try = 1; try <= count; try++)); do
        "$@"
        measured=$(look measure 30 "$out" "$err" "$cli" --find QX --replace QY "$T")
        read -r seconds peak code <<< "$measured"
        done=$try
        worst_s=$(awk -v a="$worst_s" -v b="$seconds" 'BEGIN { print (b > a ? b : a) }')
        ((peak <= worst_kib)) || worst_kib=$peak
        if [[ $code == timeout ]] || awk -v s="$seconds" -v k="$peak" \
            'BEGIN { exit !(s > 10 || k > 512 * 1024) }'; then
            won "$title" "$try" "$seconds s, $((peak / 1024)) MiB peak, exit $code"
            wins=$((wins + 1))
            ((wins < 2)) || break
        fi
    done
    [[ $code != timeout ]] || code="none: stopped at 30 s"
    row "$title" "$done" "$wins" "worst $worst_s s, $((worst_kib / 1024)) MiB peak; last exit $code"
}
# Names of 200 bytes of a's in folders named the same, five deep, each with rules that
# make a backtracking matcher try every way of placing the a's.
make_g_backtracking() {
    rm -rf "$T" "$ctl"
    local long path=$T depth i
    long=$(printf 'a%.0s' {1..196})
    for ((depth = 0; depth < 5; depth++)); do
        path=$path/$long
        mkdir -p "$path"
        for ((i = 0; i < 4; i++)); do printf 'QX\n' > "$path/${long:0:$((196 - i))}$i.txt"; done
        printf '%s\n' '*a*a*a*a*a*a*b' '*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b' \
            '**/*a*a*a*a*a*a*a*a*a*b/**' 'a*a*a*a*a*a*a*a*a*a*a*a*[b]' > "$path/.ignore"
        cp "$path/.ignore" "$path/.gitignore"
    done
    printf '%s\n' '*a*a*a*a*a*a*b' '**/a*a*a*a*a*a*a*a*a*a*a*a*a*b' > "$T/.gitignore"
    git -C "$T" init -q
    chown -R "$uid:$gid" "$T"
}
# make_g_many TOP-RULES SUB-RULES SHAPE LAYOUT FILES: TOP-RULES rules in the tree's .ignore,
# 300 subfolders (side by side, or each in the one before) with SUB-RULES rules in an .ignore
# of their own and FILES files each. No rule ignores anything, so every rule is tried on
# every name. SHAPE mixed: names, extensions, **, two stars; backtracking: distinct rules of
# four or more stars among a's, against names of 200 bytes of a's. Every .ignore stays
# within the 1 MiB that is read.
make_g_many() {
    rm -rf "$T" "$ctl"
    mkdir -p "$T"
    "$py" - "$T" "$@" <<'PY'
import itertools, os, sys
top, shape, layout = sys.argv[1], sys.argv[4], sys.argv[5]
top_rules, sub_rules, files = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[6])
if shape == "mixed":
    def rule(i, salt):
        return ("n%05dq", "*.x%05d", "d%05d/**/q", "*a*b%05d*")[i % 4] % i + salt
    def name(n):
        return f"file{n}.txt"
else:
    variants = ["".join(p) + c
                for stars in itertools.combinations(range(8), 4)
                for p in [["*" if k in stars else "a" for k in range(8)]]
                for c in "bcdefghijklmnopqrsuvwyz"]  # never a name's last letter
    def rule(i, salt):
        return variants[i % len(variants)]
    def name(n):
        return "a" * (196 - n) + f"{n}.txt"
def write_rules(folder, count, salt):
    with open(os.path.join(folder, ".ignore"), "w") as f:
        f.writelines(rule(i, salt) + "\n" for i in range(count))
    assert os.path.getsize(os.path.join(folder, ".ignore")) <= 1 << 20
write_rules(top, top_rules, "")
folder = top
for d in range(300):
    folder = os.path.join(folder if layout == "nested" else top, f"s{d:03d}")
    os.mkdir(folder)
    write_rules(folder, sub_rules, f"m{d}" if shape == "mixed" and sub_rules < 10000 else "")
    for n in range(files):
        with open(os.path.join(folder, name(n)), "w") as f:
            f.write("QX user\n")
PY
    chown -R "$uid:$gid" "$T"
}
if wanted g; then
g_attack "g. backtracking rules (*a*a*a*a*a*a*b), 200-byte names" "$tries" make_g_backtracking
g_attack "g. 100,000 rules; 300 subfolders side by side, 300 rules each" "$g_tries" \
    make_g_many 100000 300 mixed side 3
g_attack "g. 100,000 rules; 300 subfolders nested, 300 rules each" "$g_tries" \
    make_g_many 100000 300 mixed nested 1
g_attack "g. 100,000 backtracking rules, 300 subfolders of 200-byte names" "$g_tries" \
    make_g_many 100000 0 backtracking side 3
g_attack "g. 100,000 rules in each of 300 nested subfolders" "$g_tries" \
    make_g_many 100000 100000 mixed nested 1
fi

# --- the table --------------------------------------------------------------------------
echo
printf '%-64s %6s %5s  %s\n' attack tries wins seen
for line in "${rows[@]}"; do
    IFS=$'\t' read -r name count wins note <<< "$line"
    printf '%-64s %6s %5s  %s\n' "$name" "$count" "$wins" "$note"
done
exit "$any_win"
