#!/usr/bin/env bash
# quorvex-cli where memory or threads run short (ulimit -v), at every limit from the least
# it starts with upward: a file of several pieces, read ahead and written behind on threads
# of their own, is converted or refused with a message naming it; never an abort, never a
# file half written, nothing left beside it.
set -u
cli=$1
source "$(cd "$(dirname "$0")" && pwd)/cli_checks.sh"
if [ -n "${ASAN_OPTIONS:-}" ]; then
    # AddressSanitizer reserves terabytes of address space: no limit leaves it room to start.
    echo "cli memory: 0 passed, 0 failed (skipped under AddressSanitizer)"
    exit 0
fi

head -c 12000000 /dev/zero | tr '\0' 'x' | sed 's/xxxxxxxx/\xd6\xd0abcdef/g' > original.txt
sed 's/\xd6\xd0/\xd6\xae/g' original.txt > expected.txt
limited() {  # limited KB COMMAND...: runs the command with that much address space
    local kb=$1
    shift
    (ulimit -v "$kb" && exec "$@")
}

tried=0
for kb in $(seq 16000 4000 120000); do
    limited "$kb" "$cli" --help > /dev/null 2>&1 || continue  # too little to start at all
    cp original.txt big.txt && rm -f big.txt.bak
    limited "$kb" "$cli" -j 4 --find 中 --replace 之 big.txt > out.txt 2> err.txt
    code=$?
    tried=$((tried + 1))
    case $code in
        0)
            check "$kb KiB: converted in full" cmp -s big.txt expected.txt
            check "$kb KiB: backup kept" cmp -s big.txt.bak original.txt
            ;;
        1)
            check "$kb KiB: the message names the file" grep -q 'big.txt' err.txt
            check "$kb KiB: the file as it was" cmp -s big.txt original.txt
            ;;
        *)
            check "$kb KiB: exit 0 or 1, not $code ($(head -c 200 err.txt))" false
            ;;
    esac
    check "$kb KiB: nothing left beside it" test -z "$(find . -name '.quorvex-*')"
done
check "some limits let the program start" test "$tried" -gt 5

# --diff of a file with a change in every third line streams in the same memory whatever the
# file's size: four times the lines take no more than a few MiB more at their peak (holding
# the content, or the diff of 2 MB for each MB, would take tens). Under each limit the diff
# is the whole diff (on workers, or on one thread where none can be had), or refused with a
# message naming the file.
lines() {  # lines COUNT: GBK lines, one in three with a change
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) print (i % 3 == 0 ? "甲乙的 line " i : "plain line number " i " of the file") }' |
        iconv -f UTF-8 -t GBK
}
peak_kb() {  # peak_kb COMMAND...: the command's peak resident memory in KiB
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
lines 400000 > diff-small.txt
lines 1600000 > diff-large.txt
small_kb=$(peak_kb "$cli" --diff --find 的 --replace 之 diff-small.txt)
large_kb=$(peak_kb "$cli" --diff --find 的 --replace 之 diff-large.txt)
check "diff: $(stat -c %s diff-large.txt) bytes peak at ${large_kb} KiB, $(stat -c %s diff-small.txt) at ${small_kb} KiB" \
    test "$large_kb" -lt $((small_kb + 8192))
head -c 6000000 diff-large.txt > diff.txt
"$cli" --diff --find 的 --replace 之 diff.txt > diff-unlimited.out
for kb in $(seq 16000 8000 120000); do
    limited "$kb" "$cli" --help > /dev/null 2>&1 || continue
    limited "$kb" "$cli" --diff --find 的 --replace 之 diff.txt > diff-limited.out 2> err.txt
    code=$?
    case $code in
        0) check "$kb KiB: the whole diff" cmp -s diff-limited.out diff-unlimited.out ;;
        1) check "$kb KiB: the diff's message names the file" grep -q 'diff.txt' err.txt ;;
        *) check "$kb KiB: diff exits 0 or 1, not $code ($(head -c 200 err.txt))" false ;;
    esac
done

echo "cli memory: $passed passed, $failed failed"
test "$failed" -eq 0
