#!/usr/bin/env bash
# quorvex-cli --restore: each file's backup put back, its records and exit codes.
set -u
cli=$1
source "$(cd "$(dirname "$0")" && pwd)/cli_checks.sh"
gbk() { printf '\xd6\xd0%s\n' "$1"; }  # 中 in GBK, then ASCII

gbk a > a.txt && gbk b > b.txt && gbk c > c.txt
chmod 640 a.txt
"$cli" --find 中 --replace 之 a.txt b.txt c.txt > /dev/null
rm c.txt.bak

"$cli" --restore --dry-run a.txt b.txt > out.txt
check "dry run records" test "$(cat out.txt)" = "$(printf 'would-restore\ta.txt\nwould-restore\tb.txt')"
check "dry run changes nothing" test -e a.txt.bak -a -e b.txt.bak

"$cli" --restore a.txt c.txt b.txt > out.txt 2> err.txt && code=0 || code=$?
check "missing backup exits 1" test "$code" = 1
check "files before it restored" test "$(cat out.txt)" = "$(printf 'restored\ta.txt')"
check "missing backup message" test "$(cat err.txt)" = \
    "Cannot restore file \"$work/c.txt\". There is no backup \"$work/c.txt.bak\"."
check "restored bytes" test "$(od -An -tx1 a.txt)" = " d6 d0 61 0a"
check "restored mode" test "$(stat -c %a a.txt)" = 640
check "backup gone" test ! -e a.txt.bak
check "files after it untouched" test -e b.txt.bak -a "$(od -An -tx1 b.txt | head -c 6)" != " d6 d0"

"$cli" --restore -z b.txt > out.txt
check "-z record" test "$(od -An -c out.txt | tr -s ' \n' ' ')" = " r e s t o r e d \t b . t x t \0 "

# A folder restores every backup its walk finds, in walk order.
mkdir -p t/sub t/ignored
gbk x > t/x.txt && gbk y > t/sub/y.txt && gbk z > t/ignored/z.txt
"$cli" --find 中 --replace 之 --no-ignore t > /dev/null 2>&1
printf 'ignored/\n' > t/.ignore
"$cli" --restore t > out.txt && code=0 || code=$?
check "folder restore exits 0" test "$code" = 0
check "folder records in walk order" test "$(cat out.txt)" = \
    "$(printf 'restored\tt/sub/y.txt\nrestored\tt/x.txt')"
check "ignored backup left" test -e t/ignored/z.txt.bak

for combination in "--find x" "--replace x" "--export utf8" "-j 2"; do
    # shellcheck disable=SC2086
    "$cli" --restore $combination a.txt > /dev/null 2>&1 && code=0 || code=$?
    check "--restore with $combination is bad usage" test "$code" = 2
done

echo "cli restore: $passed passed, $failed failed"
test "$failed" -eq 0
