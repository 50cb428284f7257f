#!/usr/bin/env bash
# quorvex-cli --search: the lines found in each encoding, the exit codes, -l, -z, the marks
# of --color, escaped lines, a walk's rules, and that nothing is written or waited for.
set -u
cli=$1
source "$(cd "$(dirname "$0")" && pwd)/until_within.sh"
source "$(cd "$(dirname "$0")" && pwd)/cli_checks.sh"

# 中文 in each encoding the tool reads, on the second line, the first line without it.
mkdir enc
printf '\xd2\xbb\n\xd6\xd0\xce\xc4\xb6\xfe\r\n' > enc/gbk.txt
printf '一\n中文二\n' > enc/utf8.txt
printf '\xef\xbb\xbf一\n中文二\n' > enc/utf8bom.txt
printf '\xff\xfe\x00\x4e\x0a\x00\x2d\x4e\x87\x65\x8c\x4e\x0a\x00' > enc/utf16le.txt
printf '\xfe\xff\x4e\x00\x00\x0a\x4e\x2d\x65\x87\x4e\x8c\x00\x0a' > enc/utf16be.txt
touch -d '2001-02-03 04:05:06' enc/*
stamps() { stat -c '%n %Y %s' enc/* | sort; }
before=$(stamps)
for name in gbk utf8 utf8bom utf16le utf16be; do
    "$cli" --search --find 中文 "enc/$name.txt" > out.txt 2> err.txt
    check "$name: found, exit 0" test $? -eq 0
    check "$name: the line decoded" test "$(cat out.txt)" = "enc/$name.txt:2:中文二"
    check "$name: nothing on stderr" test ! -s err.txt
done
# --pairs gives texts to find too, its replacements passed over.
printf '二\tREPLACED\n' > pairs.txt
"$cli" --search --pairs pairs.txt enc/gbk.txt > out.txt
check "--pairs finds its texts" test "$(cat out.txt)" = "enc/gbk.txt:2:中文二"

# A walk in list order, each file's lines in order; a line with two occurrences once.
printf 'x 中文 y 中文\nnone\n中文\n' > two.txt
"$cli" --search --find 中文 --find 一 two.txt enc > out.txt
check "walk in list order" test "$(cat out.txt)" = "two.txt:1:x 中文 y 中文
two.txt:3:中文
enc/gbk.txt:1:一
enc/gbk.txt:2:中文二
enc/utf16be.txt:1:一
enc/utf16be.txt:2:中文二
enc/utf16le.txt:1:一
enc/utf16le.txt:2:中文二
enc/utf8.txt:1:一
enc/utf8.txt:2:中文二
enc/utf8bom.txt:1:一
enc/utf8bom.txt:2:中文二"

# Exit codes: 1 when nothing is found; 2 for a file that cannot be read, the others still
# searched, and for bad usage.
"$cli" --search --find 没有 enc > out.txt 2> err.txt
check "nothing found exits 1" test $? -eq 1
check "nothing found prints nothing" test ! -s out.txt -a ! -s err.txt
"$cli" --search --find 中文 missing.txt enc/utf8.txt > out.txt 2> err.txt
check "an unreadable file exits 2" test $? -eq 2
check "its reason on stderr" grep -q 'missing.txt' err.txt
check "the next file still searched" test "$(cat out.txt)" = "enc/utf8.txt:2:中文二"
for other in "--replace x" "--export utf8" --diff --dry-run --restore --strict; do
    "$cli" --search --find 中文 $other enc/utf8.txt > out.txt 2> err.txt
    check "--search with $other is bad usage" test $? -eq 2
    check "--search with $other prints no line" test ! -s out.txt
done
"$cli" -l --find 中文 enc/utf8.txt > /dev/null 2>&1
check "-l without --search is bad usage" test $? -eq 2

# -l: the paths alone; -z: a NUL after the path, for -l a NUL after each path.
"$cli" --search -l --find 二 two.txt enc/utf8.txt enc/gbk.txt > out.txt
check "-l prints the files found" test "$(cat out.txt)" = "enc/utf8.txt
enc/gbk.txt"
"$cli" --search -l -z --find 二 enc/utf8.txt enc/gbk.txt > out.txt
check "-l -z ends paths with NUL" cmp -s out.txt <(printf 'enc/utf8.txt\0enc/gbk.txt\0')
"$cli" --search -z --find 二 enc/utf8.txt > out.txt
check "-z puts a NUL after the path" cmp -s out.txt <(printf 'enc/utf8.txt\0002:中文二\n')

# --color always marks each occurrence, never and auto into a file do not.
"$cli" --search --color always --find 中文 two.txt > out.txt
check "--color always marks each occurrence" cmp -s out.txt \
    <(printf 'two.txt:1:x \033[1;31m中文\033[0m y \033[1;31m中文\033[0m\ntwo.txt:3:\033[1;31m中文\033[0m\n')
for when in never auto; do
    "$cli" --search --color "$when" --find 中文 two.txt > out.txt
    check "--color $when into a file marks nothing" test "$(grep -c $'\033' out.txt)" = 0
done

# Control characters and escape sequences in a line, and in a name, are shown escaped.
printf 'a\033]0;pwned\007\033[2J 中文\tend\001\n' > ctl.txt
"$cli" --search --find 中文 ctl.txt > out.txt
check "a line's escapes shown escaped" test "$(cat out.txt)" = \
    'ctl.txt:1:a\x1b]0;pwned\x07\x1b[2J 中文	end\x01'
check "no escape of the file's reaches the output" test "$(grep -c $'\033' out.txt)" = 0
evil=$'n\033[2Jame\n.txt'
printf '中文\n' > "$evil"
"$cli" --search --find 中文 "$evil" > out.txt
check "a name escaped as records are" test "$(cat out.txt)" = 'n\x1b[2Jame\n.txt:1:中文'

# A walk honours .gitignore and passes over binary files.
mkdir tree && (cd tree && git init -q .)
printf 'ignored.txt\n' > tree/.gitignore
printf '中文\n' > tree/ignored.txt
printf '中文\n' > tree/kept.txt
printf '中文\0\n' > tree/binary.txt
"$cli" --search --find 中文 tree > out.txt
check "a walk honours .gitignore and skips binary files" test "$(cat out.txt)" = "tree/kept.txt:1:中文"

# A file whose lock someone holds is searched at once, not waited for.
printf '中文\n' > held.txt
flock held.txt sleep 60 &
holder=$!
until_within 30 eval '! flock -n held.txt true'
timeout 10 "$cli" --search --find 中文 held.txt > out.txt 2> err.txt
check "a held lock does not hold up the search" test $? -eq 0
check "the held file searched" test "$(cat out.txt)" = "held.txt:1:中文"
kill "$holder" 2> /dev/null
wait "$holder" 2> /dev/null

# On several threads the output is what one thread gives, byte for byte: a tree of many
# files holding the text on several lines, in UTF-8 and GBK, with a file in the middle that
# cannot be read (root reads anything: the search then runs as another user) told in its
# place, after the lines of the files before it and before those of the files after it.
as_reader() {
    if [ "$(id -u)" != 0 ]; then
        "$@"
    elif command -v setpriv > /dev/null; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
    else
        return 77
    fi
}
mkdir many
for folder in 0 1 2 3 4 5 6 7 8 9; do
    mkdir "many/d$folder"
    for file in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do
        {
            printf 'none %s%s\n' "$folder" "$file"
            [ "$file" != 0 ] && printf 'a 中文 %s%s\n' "$folder" "$file"
            printf 'b\n中文 again %s%s\n' "$folder" "$file"
        } > "many/d$folder/f$file.txt"
    done
    printf '\xd6\xd0\xce\xc4 gbk %s\n' "$folder" > "many/d$folder/gbk.txt"
done
chmod 000 many/d4/f7.txt
chmod 755 "$work"
if as_reader "$cli" -j 1 --search --find 中文 many > one.txt 2>&1; then code_one=0; else code_one=$?; fi
if [ "$code_one" != 77 ]; then
    as_reader "$cli" -j 8 --search --find 中文 many > eight.txt 2>&1
    code_eight=$?
    check "-j 8 prints what -j 1 prints, byte for byte" cmp -s one.txt eight.txt
    check "both exit 2 for the file that cannot be read" test "$code_one$code_eight" = 22
    check "every line found" test "$(grep -c ':中文 again' eight.txt)" = 159
    around=$(grep -A2 '^many/d4/f6.txt:4:' eight.txt)
    check "the failure told between the files around it" \
        test "$(sed -n 2p <<< "$around" | grep -c 'Cannot open file.*many/d4/f7.txt')" = 1 \
        -a "$(sed -n 3p <<< "$around" | cut -d: -f1,2)" = "many/d4/f8.txt:2"
    check "the failure names the file" grep -q 'Cannot open file.*many/d4/f7.txt' eight.txt
    as_reader "$cli" -j 1 --search -l --find 中文 many > one.txt 2>&1
    as_reader "$cli" -j 8 --search -l --find 中文 many > eight.txt 2>&1
    check "-l on -j 8 prints what -j 1 prints" cmp -s one.txt eight.txt
    check "-l prints each file once" test "$(grep -c '\.txt$' eight.txt)" = 169
fi
chmod 700 "$work"

# A stop signal ends the search: the lines out stay out, and they are the first lines of
# what the whole search prints. The output is far more than the pipe and the output buffer
# hold, so the search is still at work when the reader, having read the first line, stops
# it.
mkdir stop
for file in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do
    awk -v f="$file" 'BEGIN { for (i = 0; i < 4000; i++) print "中文 line " i " of file " f }' \
        > "stop/$file.txt"
done
"$cli" -j 1 --search --find 中文 stop > whole.txt
mkfifo out.fifo
"$cli" -j 8 --search --find 中文 stop > out.fifo 2> err.txt &
searcher=$!
{
    IFS= read -r first
    kill -TERM "$searcher"
    printf '%s\n' "$first"
    cat
} < out.fifo > stopped.txt
wait "$searcher"
check "a stopped search exits 143" test $? -eq 143
check "it says it was stopped" grep -q "stopped by SIGTERM" err.txt
check "it stopped before the end" test "$(stat -c %s stopped.txt)" -lt "$(stat -c %s whole.txt)"
check "what it printed is the start of the whole" cmp -s stopped.txt \
    <(head -c "$(stat -c %s stopped.txt)" whole.txt)
check "whole lines only" test "$(tail -c 1 stopped.txt | od -An -c | tr -d ' ')" = '\n'

# -l stops reading a file at its first occurrence: its first line holds the text (in GBK, so
# the first piece tells its encoding) and a terabyte of nothing follows, which searching on
# would take minutes to read.
printf '\xd6\xd0\xce\xc4\n' > huge.txt
truncate -s 1T huge.txt
timeout 60 "$cli" --search -l --find 中文 huge.txt > out.txt 2> err.txt
check "-l reads no further than the first occurrence" test $? -eq 0
check "-l prints the file" test "$(cat out.txt)" = "huge.txt"
rm -f huge.txt

# Nothing was written: no backup, no temporary file, the files as they were.
check "no file changed" test "$(stamps)" = "$before"
check "nothing made beside them" test "$(ls -A enc | tr '\n' ' ')" = \
    "gbk.txt utf16be.txt utf16le.txt utf8.txt utf8bom.txt "

echo "cli search: $passed passed, $failed failed"
test "$failed" -eq 0
