#!/usr/bin/env bash
# quorvex-cli --codepage: which ANSI code page unmarked text that is not UTF-8 is read in and
# --export ansi writes, GB18030's four-byte characters among them.
set -u
cli=$1
source "$(cd "$(dirname "$0")" && pwd)/cli_checks.sh"
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }
listing() { ls -lA --time-style=full-iso files; }

# GB18030: 😀 (U+1F600) is 94 39 fc 36, 中 d6 d0 (as in GBK), U+0080 81 30 81 30.
gb18030_text='\x94\x39\xfc\x36\xd6\xd0\x81\x30\x81\x30a0'
utf8_hex="f0 9f 98 80 e4 b8 ad c2 80 61 30"

# An unknown code page is bad usage: exit 2, the names it takes listed, no file touched.
mkdir files
printf "$gb18030_text" > files/kept.txt
before=$(listing)
for unknown in klingon 65001 1259 37 gb2312; do
    "$cli" --codepage "$unknown" --find a --replace b --export utf8 files/kept.txt > out.txt 2> err.txt
    check "unknown code page $unknown: exit 2" test $? -eq 2
    check "unknown code page $unknown: named" grep -q "unknown code page \"$unknown\"" err.txt
    check "unknown code page $unknown: the names taken listed" \
        grep -q '936 (gbk), 54936 (gb18030), 950 (big5), 932 (shift_jis), 949, 874, 1250 to 1258' err.txt
    check "unknown code page $unknown: nothing printed" test ! -s out.txt
done
check "unknown code pages: the folder as it was" test "$(listing)" = "$before"
printf "$gb18030_text" > kept.txt
check "unknown code pages: the file as it was" test "$(hex files/kept.txt)" = "$(hex kept.txt)"
"$cli" --restore --codepage 936 files/kept.txt > /dev/null 2>&1
check "--codepage with --restore is bad usage" test $? -eq 2

# Every number and name it takes, in any case, opens its code page.
printf 'abc' > ascii.txt
for page in 936 gbk GBK 54936 gb18030 GB18030 950 big5 932 shift_jis Shift_JIS 949 874 \
    1250 1251 1252 1253 1254 1255 1256 1257 1258; do
    "$cli" --codepage "$page" --dry-run ascii.txt > out.txt 2> err.txt
    check "code page $page taken" test "$(cat out.txt)" = "$(printf 'ansi\t0\t0\tascii.txt')"
done

# A GB18030 file with an emoji to UTF-8 and back, byte for byte.
printf "$gb18030_text" > trip.txt
"$cli" --codepage gb18030 --export utf8 trip.txt > out.txt 2> err.txt
check "GB18030 to UTF-8: exit 0" test $? -eq 0
check "GB18030 to UTF-8: nothing lost" test ! -s err.txt
check "GB18030 to UTF-8: the emoji decoded" test "$(hex trip.txt)" = "$utf8_hex"
"$cli" --codepage 54936 --export ansi trip.txt > out.txt 2> err.txt
check "UTF-8 to GB18030: exit 0" test $? -eq 0
check "UTF-8 to GB18030: nothing lost" test ! -s err.txt
check "UTF-8 to GB18030: byte-exact" test "$(hex trip.txt)" = "$(hex kept.txt)"
# GBK has no emoji: the same export loses it.
printf '😀a' > lossy.txt
"$cli" --codepage gbk --dry-run --export ansi lossy.txt > out.txt
check "GBK cannot keep the emoji" test "$(cut -f3 out.txt)" = 1
"$cli" --codepage gb18030 --dry-run --export ansi lossy.txt > out.txt
check "GB18030 keeps the emoji" test "$(cut -f3 out.txt)" = 0

# --codepage wins over QUORVEX_CODEPAGE, which stays the default without it.
printf "$gb18030_text" > env.txt
QUORVEX_CODEPAGE=936 "$cli" --codepage gb18030 --export utf8 env.txt > /dev/null 2> err.txt
check "--codepage over QUORVEX_CODEPAGE" test "$(hex env.txt)" = "$utf8_hex"
printf "$gb18030_text" > env.txt
QUORVEX_CODEPAGE=54936 "$cli" --export utf8 env.txt > /dev/null 2> err.txt
check "QUORVEX_CODEPAGE without --codepage" test "$(hex env.txt)" = "$utf8_hex"

# Replacing in GB18030: a digit of a four-byte character is no digit; the emoji is found.
printf "$gb18030_text" > find.txt
"$cli" --codepage gb18030 --find 0 --replace 1 --find 😀 --replace 'x' find.txt > /dev/null
check "GB18030 replaced around four-byte characters" \
    test "$(hex find.txt)" = "78 d6 d0 81 30 81 30 61 31"

# A four-byte character cut off by the end of the file: U+FFFD in UTF-8, counted as bytes
# that are no text; kept byte for byte when the encoding is kept.
printf 'a0\x94\x39\xfc' > cut.txt
"$cli" --codepage gb18030 --find a --replace b cut.txt > /dev/null 2> err.txt
check "cut sequence kept under --export keep" test "$(hex cut.txt)" = "62 30 94 39 fc"
"$cli" --codepage gb18030 --dry-run --export utf8 cut.txt > out.txt
check "cut sequence counted as lost" test "$(cut -f3 out.txt)" = 1
"$cli" --codepage gb18030 --export utf8 cut.txt > /dev/null 2> err.txt
check "cut sequence written as U+FFFD" test "$(hex cut.txt)" = "62 30 ef bf bd"
check "cut sequence reported" test -s err.txt

"$cli" --help > out.txt
check "help names --codepage" grep -q -- '--codepage CP' out.txt

echo "cli codepage: $passed passed, $failed failed"
test "$failed" -eq 0
