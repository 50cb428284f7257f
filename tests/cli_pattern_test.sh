#!/usr/bin/env bash
# quorvex-cli with patterns: --regex on the decoded text of each encoding, -i and -w, the
# mistakes refused before any file is touched, and the limits that fail a file.
set -u
cli=$1
source "$(cd "$(dirname "$0")" && pwd)/cli_checks.sh"
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }
utf8_as() {  # utf8_as ENCODING TEXT FILE: the text written in that encoding
    printf '%s' "$2" | iconv -f UTF-8 -t "$1" > "$3"
}

# A capture, in every encoding a file may be in; the file keeps its own.
for encoding in UTF-8 GBK GB18030 BIG5 UTF-16LE UTF-16BE; do
    text='价格 12 元，的确 3 元'
    case $encoding in
        UTF-16LE) printf '\xff\xfe' > "$encoding.txt" ;;
        UTF-16BE) printf '\xfe\xff' > "$encoding.txt" ;;
        *) : > "$encoding.txt" ;;
    esac
    wanted='价格 12 yuan，的确 3 yuan'
    [ "$encoding" = BIG5 ] && text='價格 12 元，的確 3 元' && wanted='價格 12 yuan，的確 3 yuan'
    printf '%s' "$text" | iconv -f UTF-8 -t "$encoding" >> "$encoding.txt"
    "$cli" --codepage "$([ "$encoding" = BIG5 ] && echo 950 || ([ "$encoding" = GB18030 ] && echo 54936 || echo 936))" \
        --regex --find '(\d+) 元' --replace '$1 yuan' "$encoding.txt" > /dev/null
    check "capture in $encoding" test "$(iconv -f "${encoding/UTF-16??/UTF-16}" -t UTF-8 "$encoding.txt" | sed 's/^\xef\xbb\xbf//')" = "$wanted"
done

# Everything a pattern does not touch stays byte for byte: a stray byte in GBK, and the
# content past a NUL.
printf '\xd6\xd0\xff\x81 12\x00 12' > stray.txt
"$cli" --regex --find '\d+' --replace '<$0>' stray.txt > /dev/null
check "stray bytes kept" test "$(hex stray.txt)" = "d6 d0 ff 81 20 3c 31 32 3e 00 20 31 32"

# Empty matches as a global substitution makes them; case changes; names; $$.
printf 'ab' > empty.txt
"$cli" --regex --find 'x*' --replace - empty.txt > /dev/null
check "empty matches" test "$(cat empty.txt)" = "-a-b-"
printf 'hello wörld 2024-05' > case.txt
"$cli" --regex --find '(\p{L})(\p{L}*)' --replace '\u$1$2' --find '(?<y>\d{4})-(?<m>\d\d)' \
    --replace '${m}/${y} $$' case.txt > /dev/null
check "case and named groups" test "$(cat case.txt)" = "Hello Wörld 05/2024 \$"

# A --pairs file of patterns keeps their backslashes for PCRE2.
printf '(\\d+) 元\t$1 yuan\n\\t\t\\n\n' > patterns.tsv
printf '12 元\tx' > pairs.txt
"$cli" --regex --pairs patterns.tsv pairs.txt > /dev/null
check "pairs of patterns" test "$(cat pairs.txt)" = "$(printf '12 yuan\nx')"

# -i and -w, on plain text: hanzi are word characters; full-width letters fold together.
printf 'Cat cat concat ＣＡＴ ｃａｔ 中文字，中文。\n' > words.txt
"$cli" -i -w --find cat --replace dog --find ｃａｔ --replace 猫 -w --find 中文 --replace 汉语 \
    words.txt > /dev/null
check "-i -w" test "$(cat words.txt)" = "dog dog concat 猫 猫 中文字，汉语。"

# --dry-run, --diff and --search count and show the same matches.
printf 'a1 b22\nc333\n' > many.txt
"$cli" --dry-run --regex --find '\d+' many.txt > out.txt
check "dry run counts matches" test "$(cut -f2 out.txt)" = 3
"$cli" --diff --regex --find '^c(\d)' --replace 'C$1' many.txt > out.txt
check "diff" grep -qx '+C333' out.txt
"$cli" --search --regex --find '\d{3}' many.txt > out.txt
check "search: exit 0" test $? -eq 0
check "search: line" test "$(cat out.txt)" = "many.txt:2:c333"
"$cli" --search --regex --find '\d{4}' many.txt > out.txt
check "search: nothing found, exit 1" test $? -eq 1
"$cli" --search -w --find b22 many.txt > out.txt
check "search -w" test "$(cat out.txt)" = "many.txt:1:a1 b22"

# The diff shows a hunk as the conversion makes it, though it reads the hunk again from its
# first line: \A stays the start of the file there.
printf 'a\nb\nc\nd\ne\nf\ng\nh\nq\n' > anchor.txt
"$cli" --diff --regex --find '\A.|q' --replace X anchor.txt > out.txt
check "diff: both matches" test "$(grep -c '^+X$' out.txt)" = 2
check "diff: what each replaced" test "$(grep '^-[a-z]$' out.txt | tr '\n' ' ')" = "-a -q "
cp anchor.txt anchor.converted && "$cli" --regex --find '\A.|q' --replace X anchor.converted > /dev/null
check "diff: as the conversion" sh -c "patch -s -o patched.txt anchor.txt < out.txt && cmp -s patched.txt anchor.converted"

# --strict refuses an export that would lose a character, a pattern's run as any other.
printf '😀 v1\n' > strict.txt
"$cli" --strict --export ansi --regex --find 'v(\d)' --replace 'w$1' strict.txt > /dev/null 2> err.txt
check "strict: refused" test $? -eq 1
check "strict: untouched" test "$(cat strict.txt)" = "😀 v1"

# A walked folder searched with patterns: no file passed over for lacking the text's bytes.
mkdir searched
printf 'xABCx\n' > searched/upper.txt
printf 'v12\n' > searched/number.txt
"$cli" --search -i --find abc searched > out.txt
check "search -i in a folder" test "$(cat out.txt)" = "searched/upper.txt:1:xABCx"
"$cli" --search --regex --find 'v\d+' searched > out.txt
check "search --regex in a folder" test "$(cat out.txt)" = "searched/number.txt:1:v12"

# A folder on several threads, with the records in order.
mkdir tree
for n in 1 2 3 4 5 6 7 8; do printf 'v1.2.%s\n' "$n" > "tree/f$n.txt"; done
"$cli" -j 4 --regex --find 'v(\d+)\.(\d+)\.(\d+)' --replace 'v$1.$2.$3-zh' tree > out.txt 2> /dev/null
check "folder: every file" test "$(cat tree/f*.txt | grep -c -- '-zh$')" = 8
check "folder: records in order" test "$(cut -f2 out.txt | tr '\n' ' ')" = \
    "tree/f1.txt tree/f2.txt tree/f3.txt tree/f4.txt tree/f5.txt tree/f6.txt tree/f7.txt tree/f8.txt "

# Mistakes: exit 2, the reason, no file touched.
printf 'x' > untouched.txt
refused() {  # refused NAME REASON ARGUMENTS...
    local name=$1 reason=$2
    shift 2
    "$cli" "$@" untouched.txt > out.txt 2> err.txt
    check "$name: exit 2" test $? -eq 2
    check "$name: says why" grep -qF -- "$reason" err.txt
    check "$name: nothing converted" test ! -e untouched.txt.bak -a ! -s out.txt
}
refused "pattern that does not compile" 'The pattern "a(b" does not compile at offset 3' --regex --find 'a(b'
refused "unknown group" 'names group 2, which the pattern does not have' --regex --find '(x)' --replace '$2'
refused "unknown name" 'names group "y"' --regex --find '(?<x>x)' --replace '${y}'
refused "pattern in --search" 'does not compile' --search --regex --find '['

# Backtracking without end, and a match undecided past the window: exit 1, the file and the
# pattern named, the file untouched.
{ head -c 100 /dev/zero | tr '\0' a; printf '!\n'; } > backtrack.txt
cp backtrack.txt backtrack.before
"$cli" --regex --find '(a+)+$' backtrack.txt > out.txt 2> err.txt
check "match limit: exit 1" test $? -eq 1
check "match limit: named" grep -qF "Cannot convert file \"$work/backtrack.txt\". The pattern \"(a+)+\$\" reached the match limit" err.txt
check "match limit: untouched" cmp -s backtrack.txt backtrack.before
check "match limit: no backup" test ! -e backtrack.txt.bak
{ printf 'a'; head -c 9M /dev/zero | tr '\0' b; } > window.txt
"$cli" --regex --find 'a.*z' window.txt > out.txt 2> err.txt
check "window: exit 1" test $? -eq 1
check "window: named" grep -qF 'The pattern "a.*z" needs more than 8 MiB of text at once' err.txt
check "window: no backup" test ! -e window.txt.bak

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
