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

echo "cli memory: $passed passed, $failed failed"
test "$failed" -eq 0
