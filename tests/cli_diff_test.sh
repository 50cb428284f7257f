#!/usr/bin/env bash
# quorvex-cli --diff: the printed diff, applied with patch to the old text (decoded by
# iconv), gives the text of a real conversion (decoded by iconv); nothing is written; a
# change of encoding alone is one line; colour only when asked.
set -u
cli=$1
source "$(cd "$(dirname "$0")" && pwd)/cli_checks.sh"

# make FILE ENCODING TEXT: TEXT (printf format, UTF-8) written in ENCODING.
make() {
    case $2 in
        UTF-16LE) { printf '\xff\xfe'; printf "$3" | iconv -f UTF-8 -t UTF-16LE; } > "$1" ;;
        UTF-8-BOM) { printf '\xef\xbb\xbf'; printf "$3"; } > "$1" ;;
        *) printf "$3" | iconv -f UTF-8 -t "$2" > "$1" ;;
    esac
}
# text FILE ENCODING: the file's text in UTF-8, its byte-order mark left out.
text() {
    case $2 in
        UTF-16LE) tail -c +3 "$1" | iconv -f UTF-16LE -t UTF-8 ;;
        UTF-8-BOM) tail -c +4 "$1" ;;
        *) iconv -f "$2" -t UTF-8 "$1" ;;
    esac
}
# The encoding a conversion writes for an --export choice: ASCII-only text without a mark
# is read as ANSI text.
written_as() {
    case $2 in
        keep) [ "$1" = UTF-8 ] && iconv -f ASCII "$3" > /dev/null 2>&1 && echo GBK && return ;;&
        utf8) echo UTF-8 ;;
        ansi) echo GBK ;;
        *) [ "$1" = UTF-8-BOM ] && echo UTF-8 || echo "$1" ;;
    esac
}

lines=$(for i in $(seq 1 30); do printf 'line %d\\n' "$i"; done)
# name | encoding | text | export | find/replace arguments
cases=(
    "one change in GBK|GBK|第一行\n第二行的字\n第三行\n|keep|--find 的 --replace 之"
    "GBK to UTF-8|GBK|甲\n乙的\n丙\n|utf8|--find 的 --replace 之"
    "UTF-8 to GBK|UTF-8|甲\n乙的\n丙\n|ansi|--find 乙 --replace 戊"
    "UTF-8 with a mark|UTF-8-BOM|甲\n乙的\n|keep|--find 的 --replace 之"
    "UTF-16LE|UTF-16LE|甲\n乙的\n丙\n|keep|--find 的 --replace 之"
    "UTF-16LE to GBK, a character lost|UTF-16LE|甲😀\n乙的\n丙\n|ansi|--find 的 --replace 之"
    "GBK to UTF-8, a line break added|GBK|甲的乙\n丙\n|utf8|--find 的 --replace '\n'"
    "two hunks far apart|UTF-8|${lines}|keep|--find '2\n' --replace 'two\n' --find 25 --replace XXV"
    "hunks joined when close|UTF-8|${lines}|keep|--find 'line 4\n' --replace '' --find 'line 10' --replace ten"
    "a replacement adds line breaks|GBK|甲，乙，丙\n丁\n|keep|--find ， --replace '\n'"
    "a replacement removes line breaks|GBK|甲\n乙\n丙\n丁\n|keep|--find '乙\n丙' --replace 戊"
    "every line break removed|UTF-8|a\nb\nc\nd\n|keep|--find '\n' --replace ''"
    "every line break doubled, a word too|UTF-8|a\nb\nc|keep|--find '\n' --replace '\n\n' --find b --replace B"
    "match in a last line without newline|GBK|甲\n乙的|keep|--find 的 --replace 之"
    "last line break removed|UTF-8|x\ny\n|keep|--find 'y\n' --replace y"
    "last line break added|UTF-8|x\ny|keep|--find y --replace 'y\n'"
    "whole text removed|UTF-8|gone|keep|--find gone --replace ''"
    "text into an empty line|UTF-8|a\n\nb\n|keep|--find 'a\n\n' --replace 'a\nnew\n'"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name encoding content export arguments <<<"$row"
    make old "$encoding" "$content"
    cp old converted
    eval "set -- $arguments"
    args=()
    for argument in "$@"; do
        argument=$(printf -- "${argument}x")  # the x keeps trailing line breaks
        args+=("${argument%x}")
    done
    "$cli" --diff --export "$export" "${args[@]}" old > diff.txt 2> err.txt
    check "$name: exit 0" test $? -eq 0 -a ! -s err.txt
    make expected-old "$encoding" "$content"
    check "$name: nothing written" cmp -s old expected-old
    check "$name: no backup" test ! -e old.bak
    "$cli" --export "$export" "${args[@]}" converted > /dev/null 2>&1
    text old "$encoding" > old.txt
    written=$(written_as "$encoding" "$export" old)
    text converted "$written" > new.txt
    check "$name: a diff is printed" test -s diff.txt
    check "$name: header names the encodings" grep -q "^+++ old	$written\$" diff.txt
    rm -f patched.txt
    patch --quiet --fuzz=0 -o patched.txt old.txt < diff.txt > patch.log 2>&1
    check "$name: the diff applies" test $? -eq 0
    check "$name: and gives the converted text" cmp -s patched.txt new.txt
    rm -f old.bak converted.bak
done

# Three lines of context; hunks more than six lines apart stay apart.
printf "$lines" > numbered.txt
"$cli" --diff --find 'line 5' --replace five --find 'line 27' --replace x numbered.txt > diff.txt
check "context and hunk headers" test "$(grep '^@@' diff.txt)" = "$(printf '@@ -2,7 +2,7 @@\n@@ -24,7 +24,7 @@')"
"$cli" --diff --find 'line 2' --replace two numbered.txt > diff.txt
check "removed lines before added ones" \
    test "$(sed -n '/^@@ -17/,$p' diff.txt | tail -n +2 | cut -c1 | tr -d '\n')" = "   ----------++++++++++ "
check "no colour when not asked" test "$(grep -c $'\x1b' diff.txt)" -eq 0

# Colour when asked (removed red, added green), never when told not to.
"$cli" --diff --color always --find 'line 2' --replace two numbered.txt > colour.txt
check "colour: removed line red" grep -q $'^\x1b\\[31m-line 2\x1b\\[m$' colour.txt
check "colour: added line green" grep -q $'^\x1b\\[32m+two\x1b\\[m$' colour.txt
"$cli" --diff --color never --find 'line 2' --replace two numbered.txt > plain.txt
check "colour never" test "$(grep -c $'\x1b' plain.txt)" -eq 0

# The text stays, the encoding changes: one line. Nothing changes: nothing printed.
make gbk.txt GBK '中文\n'
"$cli" --diff --export utf8 --find absent gbk.txt > diff.txt
check "encoding change alone is one line" test "$(cat diff.txt)" = "gbk.txt: GBK → UTF-8, text unchanged"
"$cli" --diff --find absent gbk.txt > diff.txt
check "no change prints nothing" test ! -s diff.txt
check "still nothing written" test ! -e gbk.txt.bak

# Bytes that are no text are shown as \xNN.
printf 'ok \x81\x30 here\n' > broken.txt  # a GBK lead byte without its trail byte
"$cli" --diff --find ok --replace OK broken.txt > diff.txt
check "undecodable byte shown escaped" grep -qF -- '-ok \x810 here' diff.txt

# --diff with --dry-run or --restore is bad usage; --color needs --diff.
"$cli" --diff --dry-run --find a numbered.txt > /dev/null 2>&1
check "--diff with --dry-run refused" test $? -eq 2
"$cli" --diff --restore numbered.txt > /dev/null 2>&1
check "--diff with --restore refused" test $? -eq 2
"$cli" --color always --find a numbered.txt > /dev/null 2>&1
check "--color without --diff refused" test $? -eq 2
check "refusals wrote nothing" test ! -e numbered.txt.bak

echo "cli diff: $passed passed, $failed failed"
test "$failed" -eq 0
