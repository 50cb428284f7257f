#!/usr/bin/env bash
# Peak memory of quorvex-cli when the replacement is 100,000 times longer than its search
# text ("a" into 100,000 x's), where a result built whole would take hundreds of MB:
#   (i)   a dry run on 4 KiB of a's;
#   (ii)  a real run on 8 MiB of a's, which in full would write 800 GB: a file size limit
#         (LIMIT_GIB, 4 by default) stops it as a write error once that much is written;
#   (iii) a real run that completes: 1,000 a's between two MiB of b's (100 MB written).
#   BUILD=build BASELINE_CLI=path/to/older/quorvex-cli bash bench/long_replacement_memory.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
limit_gib=${LIMIT_GIB:-4}
export LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-long.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
long=$(head -c 100000 /dev/zero | tr '\0' x)
letters() { head -c "$2" /dev/zero | tr '\0' "$1"; }
letters a 4K > small.txt
letters a 8M > large.txt
{ letters b 1M; letters a 1000; letters b 1M; } > mixed.txt

# measure LABEL CLI FILE ARGS...: one run on a fresh copy of FILE, with its time and peak,
# and what the program said on standard error.
measure() {
    local label=$1 cli=$2
    cp "$3" run.txt
    rm -f run.txt.bak
    shift 3
    (
        ulimit -f $((limit_gib << 20))
        /usr/bin/time -o time.txt -f "$label: %e s, peak %M KB" "$cli" "$@" run.txt \
            > /dev/null 2> err.txt || true
    )
    cat time.txt err.txt | grep -v '^Command exited'
}

for cli in ${BASELINE_CLI:+"$BASELINE_CLI"} "$build/quorvex-cli"; do
    echo "$cli"
    measure "  (i) dry run, 4 KiB" "$cli" small.txt --dry-run --find a --replace "$long"
    measure "  (ii) real run, 8 MiB, stopped at $limit_gib GiB" "$cli" large.txt --find a \
        --replace "$long"
    measure "  (iii) real run, 1,000 a's in 2 MiB" "$cli" mixed.txt --find a --replace "$long"
done
