#!/usr/bin/env bash
# Drives quorvex-cli as a script would: exit codes, what it prints, what it leaves on disk.
set -u
cli=$1
source "$(cd "$(dirname "$0")" && pwd)/until_within.sh"
source "$(cd "$(dirname "$0")" && pwd)/cli_checks.sh"
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }

# Two GBK files converted in argument order, with the OK lines on standard output.
printf '\xd6\xd0\xce\xc4 abc' > one.txt
printf 'x\xd6\xd0' > two.txt
"$cli" --find 中 --replace 之 -- one.txt two.txt > out.txt 2> err.txt
check "converts with exit 0" test $? -eq 0
check "prints OK lines" test "$(cat out.txt)" = "$(printf 'OK\tone.txt\nOK\ttwo.txt')"
check "nothing on stderr" test ! -s err.txt
check "replaced in GBK" test "$(hex one.txt)" = "d6 ae ce c4 20 61 62 63"
check "backup kept" test "$(hex one.txt.bak)" = "d6 d0 ce c4 20 61 62 63"

# --export utf8, and gbk as another name for ansi.
printf '\xd6\xd0' > three.txt
"$cli" --export utf8 three.txt > /dev/null
check "exports UTF-8" test "$(hex three.txt)" = "e4 b8 ad"
printf '\xef\xbb\xbf\xe4\xb8\xad' > three.txt
"$cli" --export gbk three.txt > /dev/null
check "gbk exports the ANSI code page" test "$(hex three.txt)" = "d6 d0"

# utf8-bom writes one mark whatever the source had; utf16le writes UTF-16LE with its mark,
# characters beyond the BMP as surrogate pairs; a file already in that form is left as it is
# by a walk.
for source in '\xd6\xd0a' '\xe4\xb8\xada' '\xef\xbb\xbf\xe4\xb8\xada' '\xff\xfe\x2d\x4e\x61\x00'; do
    printf "$source" > bom.txt
    "$cli" --export utf8-bom bom.txt > /dev/null
    check "utf8-bom from $source" test "$(hex bom.txt)" = "ef bb bf e4 b8 ad 61"
    printf "$source" > u16.txt
    "$cli" --export utf16le u16.txt > /dev/null
    check "utf16le from $source" test "$(hex u16.txt)" = "ff fe 2d 4e 61 00"
    rm -f bom.txt bom.txt.bak u16.txt u16.txt.bak
done
printf '\xf0\x9f\x98\x80\n' > emoji.txt
"$cli" --export utf16le emoji.txt > /dev/null
check "utf16le keeps a character beyond the BMP" test "$(hex emoji.txt)" = "ff fe 3d d8 00 de 0a 00"
"$cli" --export utf8 emoji.txt > /dev/null
check "and gives it back in UTF-8" test "$(hex emoji.txt)" = "f0 9f 98 80 0a"
mkdir bom-tree && printf '\xef\xbb\xbf\xe4\xb8\xad' > bom-tree/done.txt
"$cli" --export utf8-bom bom-tree > out.txt 2> /dev/null
check "utf8-bom leaves a file that has it alone" test ! -e bom-tree/done.txt.bak -a ! -s out.txt
"$cli" --diff --color never --export utf8-bom three.txt > out.txt
check "diff names the mark it adds" grep -q 'UTF-8 with BOM, text unchanged' out.txt
# gb18030 keeps every character: what GBK writes as "?" is a four-byte sequence there.
printf '\xe4\xb8\xad\xf0\x9f\x98\x80\n' > gb.txt
"$cli" --export gb18030 gb.txt > /dev/null 2> err.txt
check "gb18030 export" test "$(hex gb.txt)" = "d6 d0 94 39 fc 36 0a"
check "gb18030 export loses nothing" test ! -s err.txt
"$cli" --diff --color never --codepage gb18030 --export utf8 gb.txt > out.txt
check "diff names GB18030" grep -q 'GB18030 → UTF-8, text unchanged' out.txt
rm -f gb.txt gb.txt.bak
# 上 is 0A 4E in UTF-16LE: a line is ended by the whole unit 0A 00 only.
printf '\xc9\xcf\xd6\n' > strict16.txt
"$cli" --strict --export utf16le strict16.txt > /dev/null 2> err.txt
check "strict utf16le names the loss's line" grep -q 'the first at line 1[.]' err.txt
rm -rf emoji.txt emoji.txt.bak bom-tree strict16.txt

# --dry-run prints kind and count and touches nothing.
printf '\xef\xbb\xbfaXa' > four.txt
"$cli" --find a --replace b --dry-run four.txt > out.txt
check "dry run exit 0" test $? -eq 0
check "dry run report" test "$(cat out.txt)" = "$(printf 'utf8-bom\t2\t0\tfour.txt')"
check "dry run leaves no backup" test ! -e four.txt.bak
check "dry run leaves the file" test "$(hex four.txt)" = "ef bb bf 61 58 61"

# Unmarked UTF-8 is read as UTF-8: the Chinese text is found and a run to UTF-8 leaves the
# bytes UTF-8; --dry-run names each kind, and --assume-ansi brings back the ANSI reading.
printf '中文测试 hello' > u8.txt
"$cli" --find 测试 --replace 成功 --export utf8 u8.txt > /dev/null
check "unmarked UTF-8 replaced, not converted again" test "$(cat u8.txt)" = "中文成功 hello"
printf '\xd6\xd0' > k-ansi.txt
printf 'abc' > k-ascii.txt
printf '\xef\xbb\xbf\xe4\xb8\xad' > k-bom.txt
printf '\xff\xfea\0' > k-utf16.txt
printf '\xfe\xff\0a' > k-utf16be.txt
"$cli" --dry-run u8.txt k-ansi.txt k-ascii.txt k-bom.txt k-utf16.txt k-utf16be.txt > out.txt
check "dry run names the kinds" test "$(cut -f1 out.txt | tr '\n' ' ')" = "utf8 ansi ansi utf8-bom utf16le utf16be "
"$cli" --dry-run --assume-ansi u8.txt k-bom.txt > out.txt
check "assume-ansi reads unmarked UTF-8 as ANSI" test "$(cut -f1 out.txt | tr '\n' ' ')" = "ansi utf8-bom "
"$cli" --help > out.txt
check "help explains the kinds" grep -q 'utf8-bom' out.txt
check "help names utf16be" grep -q 'utf16be' out.txt
check "help names --assume-ansi" grep -q -- '--assume-ansi' out.txt
check "help names --assume-utf8" grep -q -- '--assume-utf8' out.txt

# Bytes that are UTF-8 and GBK alike go to the likelier reading: 露 (C2 B6, UTF-8's ¶) alone
# in a comment is GBK and an export to UTF-8 converts it; "café" stays UTF-8. A close call
# has "?" after its kind; --assume-utf8 takes valid UTF-8 as UTF-8 whatever it scores.
printf 'int x;  // \xc2\xb6\n' > a-lu.c
printf 'caf\xc3\xa9\n' > a-cafe.txt
printf '\xc2\xa9 2024\n' > a-copy.txt
"$cli" --dry-run a-lu.c a-cafe.txt a-copy.txt > out.txt
check "ambiguous files read as the likelier encoding" \
    test "$(cut -f1 out.txt | tr '\n' ' ')" = "ansi utf8 utf8? "
"$cli" --dry-run --assume-utf8 a-lu.c a-cafe.txt > out.txt
check "assume-utf8 reads valid UTF-8 as UTF-8" test "$(cut -f1 out.txt | tr '\n' ' ')" = "utf8 utf8 "
"$cli" --dry-run --assume-utf8 k-ansi.txt > out.txt
check "assume-utf8 leaves what is no UTF-8 ANSI" test "$(cut -f1 out.txt)" = ansi
"$cli" --export utf8 a-lu.c a-cafe.txt > /dev/null
check "GBK that is valid UTF-8 too is converted" test "$(hex a-lu.c)" = "$(printf 'int x;  // \xe9\x9c\xb2\n' > want.txt; hex want.txt)"
check "UTF-8 that is valid GBK too is left UTF-8" test "$(hex a-cafe.txt)" = "63 61 66 c3 a9 0a"
"$cli" --dry-run --assume-ansi --assume-utf8 a-cafe.txt > out.txt 2> err.txt
check "assume-ansi and assume-utf8 exclude each other" test $? -eq 2

# UTF-16BE (FE FF): replaced high byte first and kept byte for byte with its mark (a lone
# surrogate and an odd last byte included), so that replacing back gives the file again; or
# exported as UTF-8 without a mark.
be='\xfe\xff\x4e\x2d\x00\x0a\xdc\x00\x00\x61\x4e\x2d\x00'  # 中, LF, lone surrogate, a中, odd byte
printf "$be" > be-keep.txt
"$cli" --find 中 --replace 文 be-keep.txt > /dev/null
check "UTF-16BE kept with its mark and byte order" test "$(hex be-keep.txt)" = \
    "fe ff 65 87 00 0a dc 00 00 61 65 87 00"
"$cli" --find 文 --replace 中 be-keep.txt > /dev/null
check "UTF-16BE replaced back is the file again" cmp -s be-keep.txt be-keep.txt.bak
printf '\xfe\xff\x00\x61\x4e\x2d\xd8\x3d\xde\x00\x00\x0a' > be-utf8.txt  # a中😀, LF
cp be-utf8.txt be-diff.txt
"$cli" --find a --replace b --export utf8 be-utf8.txt > out.txt
check "UTF-16BE exported as UTF-8" test "$(hex be-utf8.txt)" = "62 e4 b8 ad f0 9f 98 80 0a"
"$cli" --diff --find a --replace b be-diff.txt > out.txt
check "UTF-16BE diff names the encoding and decodes the lines" test "$(cat out.txt)" = \
    "$(printf -- '--- be-diff.txt\tUTF-16BE\n+++ be-diff.txt\tUTF-16BE\n@@ -1,1 +1,1 @@\n-a中😀\n+b中😀')"

# Characters the code page lacks are reported per file on standard error; the run goes on.
printf '中😀😀 a' > lossy.txt
"$cli" --dry-run --export ansi lossy.txt > out.txt
check "dry run counts what the export cannot keep" test "$(cut -f3 out.txt)" = 2
"$cli" --export ansi lossy.txt > out.txt 2> err.txt
check "lossy export exit 0" test $? -eq 0
check "lossy export OK" test "$(cat out.txt)" = "$(printf 'OK\tlossy.txt')"
check "lossy export warns" test "$(cat err.txt)" = 'lossy.txt: 2 characters have no equivalent in code page 936 and were written as "?"'
check "lossy export wrote ?" test "$(hex lossy.txt)" = "d6 d0 3f 3f 20 61"

# --strict refuses such a file: the files before it are converted, it and the files after it
# are left as they were, and the run ends with 1 and the reason.
printf 'a' > strict-1.txt
printf '中\n😀 a' > strict-2.txt
printf 'a' > strict-3.txt
"$cli" --strict --find a --replace b --export ansi strict-1.txt strict-2.txt strict-3.txt \
    > out.txt 2> err.txt
check "strict refusal exit 1" test $? -eq 1
check "strict converts the files before" test "$(cat out.txt)" = "$(printf 'OK\tstrict-1.txt')"
check "strict names the first loss" test "$(cat err.txt)" = \
    "Cannot convert file \"$PWD/strict-2.txt\". 1 character has no equivalent in code page 936, the first at line 2: \"😀\""
check "strict leaves the lossy file" test "$(cat strict-2.txt)" = "$(printf '中\n😀 a')"
check "strict leaves no backup" test ! -e strict-2.txt.bak
check "strict leaves the files after" test "$(cat strict-3.txt)" = a

# A missing file stops the run: the file before it is done, the one after is untouched.
printf 'a' > five.txt
printf 'a' > six.txt
"$cli" --find a --replace b five.txt missing.txt six.txt > out.txt 2> err.txt
check "error exit 1" test $? -eq 1
check "error text" test "$(cat err.txt)" = "Cannot open file \"$work/missing.txt\". No such file or directory."
check "files before converted" test "$(cat out.txt)" = "$(printf 'OK\tfive.txt')"
check "files after untouched" test "$(cat six.txt)" = a -a ! -e six.txt.bak

# A replacement the code page cannot hold is refused before the file is touched.
"$cli" --find a --replace 😀 six.txt 2> err.txt
check "unencodable replacement exit 1" test $? -eq 1
check "unencodable replacement named" grep -q 'U+1F600' err.txt
check "unencodable replacement leaves the file" test "$(cat six.txt)" = a -a ! -e six.txt.bak

# File names that look like options, and names that are not UTF-8.
printf 'a' > -x.txt
printf 'a' > "$(printf '\xd6\xd0.txt')"
"$cli" --find a --replace b -- -x.txt "$(printf '\xd6\xd0.txt')" > out.txt
check "dash file converted" test "$(cat -- -x.txt)" = b
check "GBK-named file converted" test "$(cat "$(printf '\xd6\xd0.txt')")" = b
check "GBK name printed as bytes" test "$(tail -n 1 out.txt | od -An -tx1 | tr -s ' \n' ' ')" = " 4f 4b 09 d6 d0 2e 74 78 74 0a "

# Names with a newline, tab or backslash: escaped on a line each, or as they are with -z.
odd="$(printf 'a\nb\tc\\d.txt')"
printf 'a' > "$odd"
"$cli" --find a --replace b -- "$odd" > out.txt
check "odd name escaped on one line" test "$(cat out.txt)" = "$(printf 'OK\ta\\nb\\tc\\\\d.txt')"
"$cli" -z --find b --replace c -- "$odd" five.txt > out.txt
check "-z ends records with NUL" test "$(od -An -c out.txt | tr -s ' \n' ' ')" = " O K \t a \n b \t c \\ d . t x t \0 O K \t f i v e . t x t \0 "

# A report that cannot be written is a failure, even when the files were converted.
printf 'a' > seven.txt
"$cli" --find a --replace b seven.txt > /dev/full 2> err.txt
check "unwritable output exit 1" test $? -eq 1
check "file converted all the same" test "$(cat seven.txt)" = b

# A file that grows past the size limit is a write error naming it; the file stays as it was.
head -c 20000 /dev/zero | tr '\0' 'a' > limited.txt
(ulimit -f 16; "$cli" --find a --replace bb limited.txt > out.txt 2> err.txt)
check "size limit exit 1" test $? -eq 1
check "size limit message" test "$(cat err.txt)" = "Cannot write file \"$work/limited.txt\". File too large."
check "size limit leaves the file" test "$(tr -d a < limited.txt | wc -c)" -eq 0 -a ! -e limited.txt.bak

# Usage.
"$cli" > out.txt 2> err.txt
check "no files exit 2" test $? -eq 2
check "no files message" test "$(cat err.txt)" = "请导入文件"
"$cli" --no-such-option a.txt > /dev/null 2> err.txt
check "bad option exit 2" test $? -eq 2
check "bad option usage line" grep -q '^Usage: quorvex-cli' err.txt
"$cli" --export latin1 a.txt > /dev/null 2>&1
check "bad export exit 2" test $? -eq 2
# A usage error quotes the argument, which may be a file name a shell glob brought in.
"$cli" $'--x\e]2;title\a' > /dev/null 2> err.txt
check "usage error exit 2" test $? -eq 2
check "usage error shows no raw control character" test -z "$(tr -d '\n' < err.txt | tr -d '[:print:]')"
check "usage error names the argument escaped" grep -qF '\x1b]2;title\x07' err.txt
check "version" test "$("$cli" --version)" = 1.0.0.0
"$cli" --help > out.txt
check "help exit 0" test $? -eq 0
check "help names the options" grep -q -- '--dry-run' out.txt
QUORVEX_CODEPAGE=no-such-page "$cli" five.txt > /dev/null 2> err.txt
check "unknown code page exit 1" test $? -eq 1
check "unknown code page named" grep -q 'Unknown code page "no-such-page" in QUORVEX_CODEPAGE' err.txt

# No progress bar when standard error is no terminal.
dd if=/dev/zero bs=1M count=8 2>/dev/null | tr '\0' 'a' > big.txt
"$cli" --find a --replace b big.txt > /dev/null 2> err.txt
check "big file exit 0" test $? -eq 0
check "big file converted" test -z "$(tr -d b < big.txt)"
check "no progress bar off a terminal" test ! -s err.txt

# A replacement 100,000 times longer than its search text takes no more memory than a short
# one, in a dry run and in a real one. Starting the program maps about 40 MiB (ICU's data,
# the libraries, the writing thread's stack), so the cap leaves the conversion 64 MiB; a
# result built whole would need hundreds.
# AddressSanitizer reserves terabytes of address space for its shadow memory: a build with it
# runs these cases uncapped, for its own checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    capped() { "$@"; }
else
    capped() { prlimit --as=$((104 << 20)) "$@"; }
fi
long_text=$(head -c 100000 /dev/zero | tr '\0' x)
head -c 3M /dev/zero | tr '\0' a > all-a.txt
capped "$cli" --dry-run --find a --replace "$long_text" all-a.txt > out.txt 2> err.txt
check "long replacement dry run exit 0" test $? -eq 0
check "long replacement dry run counts" test "$(cat out.txt)" = "$(printf 'ansi\t3145728\t0\tall-a.txt')"
bs() { head -c "$1" /dev/zero | tr '\0' b; }
{ bs 1M; head -c 1000 /dev/zero | tr '\0' a; bs 1M; } > some-a.txt
cp some-a.txt some-a.orig
capped "$cli" --dry-run --export utf8 --find a --replace "$long_text" some-a.txt > out.txt 2> err.txt
check "long replacement exported dry run" test "$(cat out.txt)" = "$(printf 'ansi\t1000\t0\tsome-a.txt')"
capped "$cli" --find a --replace "$long_text" some-a.txt > out.txt 2> err.txt
check "long replacement real run exit 0" test $? -eq 0
check "long replacement real run size" test "$(stat -c %s some-a.txt)" -eq $((2 * 1048576 + 1000 * 100000))
check "long replacement real run content" cmp -s some-a.txt <(bs 1M; head -c 100000000 /dev/zero | tr '\0' x; bs 1M)
check "long replacement backup" cmp -s some-a.txt.bak some-a.orig
rm -f some-a.txt some-a.txt.bak some-a.orig
# Converted in full, the file of a's would take 300 GB: the size limit stops it after 64 MiB
# as a write error, which it reaches only if the run keeps within its memory until then.
(ulimit -f 65536; capped "$cli" --find a --replace "$long_text" all-a.txt > out.txt 2> err.txt)
check "long replacement stopped by the size limit" test "$(cat err.txt)" = "Cannot write file \"$work/all-a.txt\". File too large."
check "long replacement leaves the file" test "$(tr -d a < all-a.txt | wc -c)" -eq 0 -a ! -e all-a.txt.bak
rm -f all-a.txt

# A stop signal ends the run at the file being converted, which stays as it was; the files
# before it are converted and backed up, and the program says so and exits with 128 + the
# signal's number. The signal is sent once the first file's record has been read, while a
# large file is likely in progress. It cannot come too late: the records that follow fill
# far more than a pipe holds (150 KB against 64 KB) and are not read until the signal is
# sent, so the program can be neither finished nor gone by then.
stop_files=(first.txt big.txt)
long=$(printf 'n%.0s' $(seq 240))
for i in $(seq 600); do
    stop_files+=("$long-$i.txt")
done
big_content() { yes "$1" | head -c 32M; }
declare -A big_sum=([abc]=$(big_content abc | md5sum) [xyz]=$(big_content xyz | md5sum))
# holds FILE TEXT: the file holds TEXT, or big.txt (and its backup) TEXT repeated.
holds() {
    local content=
    case $1 in
        big.txt*) [ "$(md5sum < "$1")" = "${big_sum[$2]}" ] ;;
        *) IFS= read -r -d "" content < "$1"; [ "$content" = "$2" ] ;;
    esac
}

# converted_prefix COUNT: the first COUNT files converted with their old bytes in the
# backup, all the others untouched and without one.
converted_prefix() {
    local i name
    for i in "${!stop_files[@]}"; do
        name=${stop_files[$i]}
        if [ "$i" -lt "$1" ]; then
            holds "$name" xyz && holds "$name.bak" abc ||
                { echo "$name is not converted" >&2; return 1; }
        else
            holds "$name" abc && [ ! -e "$name.bak" ] ||
                { echo "$name is not as it was" >&2; return 1; }
        fi
    done
}

# signalled_run SIGNAL DISPOSITION: in a fresh folder, a run over the files with the
# signal's DISPOSITION (default or ignore) at start, sent SIGNAL after the first record;
# sets $code and $done_count.
signalled_run() {
    mkdir "$work/stop-$1" && cd "$work/stop-$1" || exit 1
    printf abc > first.txt
    big_content abc > big.txt
    for name in "${stop_files[@]:2}"; do
        printf abc > "$name"
    done
    mkfifo records
    # A script's background command starts with SIGINT ignored, which would be kept.
    env --default-signal=INT "--$2-signal=$1" "$cli" --find abc --replace xyz \
        -- "${stop_files[@]}" > records 2> err.txt &
    local cli_pid=$! first_record
    exec 3< records
    read -r first_record <&3
    kill -s "$1" "$cli_pid"
    { echo "$first_record"; cat <&3; } > out.txt
    exec 3<&-
    wait "$cli_pid"
    code=$?
    done_count=$(grep -c '^OK' out.txt)
}

for signal in INT TERM HUP; do
    signalled_run "$signal" default
    expected_code=$((128 + $(kill -l "$signal")))
    check "SIG$signal exit $expected_code" test "$code" -eq "$expected_code"
    check "SIG$signal stopped before the end" test "$done_count" -lt "${#stop_files[@]}"
    check "SIG$signal stopped line" test "$(cat err.txt)" = \
        "quorvex-cli: stopped by SIG$signal: $done_count of ${#stop_files[@]} files converted"
    check "SIG$signal files converted or as they were" converted_prefix "$done_count"
    check "SIG$signal no temporary file" test -z "$(find . -name '.quorvex-*')"
    cd "$work" && rm -rf "$work/stop-$signal"
done

# A signal ignored at start, as nohup leaves SIGHUP, stays ignored: the run goes on.
signalled_run HUP ignore
check "ignored SIGHUP exit 0" test "$code" -eq 0
check "ignored SIGHUP says nothing" test ! -s err.txt
check "ignored SIGHUP converts all" converted_prefix "${#stop_files[@]}"
cd "$work" && rm -rf "$work/stop-HUP"

# Whoever holds a file's lock holds up the run (a dry run too), but not a stop: a stop
# signal during the wait ends the run at once, the file as it was.
for dry_run in "" --dry-run; do
    mkdir "$work/locked" && cd "$work/locked" || exit 1
    printf 'abc' > held.txt
    flock held.txt sleep 60 &
    holder=$!
    for _ in $(seq 200); do flock -n held.txt true || break; sleep 0.05; done
    "$cli" $dry_run --find abc --replace xyz held.txt > out.txt 2> err.txt &
    cli_pid=$!
    # Waiting for the lock: the file open and the stop handler in place.
    until_within 60 eval 'catches_signal "$cli_pid" 15 && has_open "$cli_pid" held.txt'
    kill -s TERM "$cli_pid"
    until_within 30 eval '! kill -0 "$cli_pid" 2> /dev/null'
    kill -0 "$cli_pid" 2> /dev/null && kill -s KILL "$cli_pid"
    wait "$cli_pid"
    code=$?
    kill "$holder" 2> /dev/null
    wait "$holder" 2> /dev/null
    check "stop during a lock wait $dry_run exits 143" test "$code" -eq 143
    done_word=converted
    [ -n "$dry_run" ] && done_word=examined
    check "stop during a lock wait $dry_run says so" test "$(cat err.txt)" = \
        "quorvex-cli: stopped by SIGTERM: 0 of 1 files $done_word"
    check "stop during a lock wait $dry_run leaves the file" test "$(cat held.txt)" = abc
    check "stop during a lock wait $dry_run makes nothing" \
        test "$(ls -A | tr '\n' ' ')" = "err.txt held.txt out.txt "
    cd "$work" && rm -rf "$work/locked"
done

# After the first stop signal the others take their default action again, for a user who
# will not wait: a run held up where it cannot act on the first is ended at once by a
# second, different one. Here the run is blocked writing a record to a pipe that is held
# open and never read, a write that the first signal does not break off (SA_RESTART).
mkdir "$work/second" && cd "$work/second" || exit 1
second_files=()
for i in $(seq 400); do  # 400 records of 250 bytes fill far more than a pipe holds
    second_files+=("$long-$i.txt")
    printf abc > "$long-$i.txt"
done
mkfifo records
exec 4<> records
env --default-signal=INT "$cli" --find abc --replace xyz -- "${second_files[@]}" \
    > records 2> err.txt 4<&- &
cli_pid=$!
# The main thread's system call: write (1) to standard output.
writing_records() { [ "$(cut -d ' ' -f 1,2 "/proc/$cli_pid/syscall" 2> /dev/null)" = "1 0x1" ]; }
# Once the handler has run, SIGTERM (bit 14 of the mask) is no longer caught.
term_taken() {
    local caught
    caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$cli_pid/status")
    [ $((0x$caught >> 14 & 1)) -eq 0 ]
}
gone() { ! kill -0 "$cli_pid" 2> /dev/null; }
check "second signal: the run blocks on the full pipe" until_within 20 writing_records
kill -s TERM "$cli_pid"
check "second signal: the first is taken" until_within 10 term_taken
check "second signal: the first leaves the run blocked" writing_records
kill -s INT "$cli_pid"
until_within 5 gone || kill -s KILL "$cli_pid"
wait "$cli_pid"
code=$?
exec 4<&-
check "second signal: SIGINT ends the run at once with its default action" test "$code" -eq 130
check "second signal: nothing said" test ! -s err.txt
cd "$work" && rm -rf "$work/second"

echo "cli: $passed passed, $failed failed"
test "$failed" -eq 0
