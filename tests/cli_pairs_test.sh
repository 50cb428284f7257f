#!/usr/bin/env bash
# quorvex-cli given several pairs: --find/--replace repeated, a --pairs file, and the
# mistakes in either that must stop the run before any file is touched.
set -u
cli=$1
source "$(cd "$(dirname "$0")" && pwd)/cli_checks.sh"
source "$(cd "$(dirname "$0")" && pwd)/until_within.sh"
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }

# Pairs go by rank; the longest text wins where several start; replaced text stays.
printf 'ab abc 中文' > one.txt
"$cli" --find a --replace b --find b --replace c --find abc --replace X --find 中 one.txt > /dev/null
check "pairs applied in one pass" test "$(cat one.txt)" = "bc X 文"
printf '\xd6\xd0\xce\xc4' > gbk.txt  # 中文: no pair may match across its characters
"$cli" --find 中 --replace 之 --find 文 --replace 字 gbk.txt > /dev/null
check "pairs in GBK" test "$(hex gbk.txt)" = "d6 ae d7 d6"
printf 'a-b' > count.txt
"$cli" --dry-run --find a --replace x --find b count.txt > out.txt
check "dry run counts every pair" test "$(cut -f2 out.txt)" = 2

# A --pairs file: escapes, a mark, empty and CRLF lines, no final newline; after --find.
printf '\xef\xbb\xbfa\\tb\tc\\\\d\r\n\nq\t\\n\nz\tZ' > pairs.tsv
printf 'a\tb q z' > two.txt
"$cli" --find z --replace y --pairs pairs.tsv two.txt > /dev/null 2> err.txt
check "same text in --find and --pairs refused" grep -q 'the text to find "z" is given twice' err.txt
"$cli" --pairs pairs.tsv two.txt > /dev/null
check "pairs file read" test "$(cat two.txt)" = "$(printf 'c\\d \n Z')"

# Each mistake: exit 2, the reason (with the file and line), the usage line, no file touched.
printf 'x' > untouched.txt
refused() {  # refused NAME REASON ARGUMENTS...
    local name=$1 reason=$2
    shift 2
    "$cli" "$@" untouched.txt > out.txt 2> err.txt
    check "$name: exit 2" test $? -eq 2
    check "$name: says why" grep -qF -- "$reason" err.txt
    check "$name: usage" grep -q '^Usage: quorvex-cli' err.txt
    check "$name: nothing converted" test ! -e untouched.txt.bak -a ! -s out.txt
}
refused "duplicate --find" 'the text to find "x" is given twice' --find x --find x
refused "empty --find" '--find: the text to find is empty' --find ''
refused "--replace beyond the finds" '--replace given 2 times but --find only 1' --find x --replace a --replace b
printf 'x\ty\nno tab\n' > no-tab.tsv
refused "line without a tab" 'no-tab.tsv:2: no tab' --pairs no-tab.tsv
printf 'x\\r\ty\n' > escape.tsv
refused "bad escape" 'escape.tsv:1: a backslash must be followed by t, n or \' --pairs escape.tsv
printf '\n\nx\t\xd6\xd0\n' > not-utf8.tsv
refused "invalid UTF-8" 'not-utf8.tsv:3: not valid UTF-8' --pairs not-utf8.tsv
printf '\ty\n' > empty-find.tsv
refused "empty find in the file" 'empty-find.tsv:1: the text to find is empty' --pairs empty-find.tsv
refused "missing file" 'cannot read absent.tsv' --pairs absent.tsv
printf 'a\tb\nx\0y\tz\n' > nul.tsv
refused "NUL byte" 'nul.tsv:2: a NUL byte' --pairs nul.tsv
mkfifo fifo.tsv
refused "a fifo, without waiting for a writer" 'cannot read fifo.tsv: not a regular file' --pairs fifo.tsv
refused "a device" 'cannot read /dev/zero: not a regular file' --pairs /dev/zero
truncate -s 17M big.tsv
refused "more than 16 MiB" 'cannot read big.tsv: more than 16 MiB' --pairs big.tsv

# "-" reads the pairs from standard input; a stop signal ends a wait for them.
printf 'q\n' > from-stdin.txt
printf 'q\tR\n' | "$cli" --pairs - from-stdin.txt > /dev/null
check "pairs from standard input" test "$(cat from-stdin.txt)" = R
mkfifo stdin.fifo
exec 7<> stdin.fifo  # kept open for writing: the program waits for pairs that never come
"$cli" --pairs - untouched.txt < stdin.fifo > out.txt 2> err.txt &
cli_pid=$!
until_within 60 catches_signal "$cli_pid" 15
kill -s TERM "$cli_pid"
wait "$cli_pid"
check "stop while reading pairs: exit 143" test $? -eq 143
exec 7>&-
check "stop while reading pairs: says so" grep -qF 'stopped by SIGTERM while reading the pairs' err.txt
check "stop while reading pairs: nothing converted" test ! -e untouched.txt.bak

"$cli" --help > out.txt
check "help names --pairs" grep -q -- '--pairs FILE' out.txt

echo "cli pairs: $passed passed, $failed failed"
test "$failed" -eq 0
