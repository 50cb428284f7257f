#!/usr/bin/env bash
# quorvex-cli --keep-going: a failing file is reported as it happens and the run goes on;
# one summary line at the end; exit status 1 when any file failed.
set -u
cli=$1
source "$(cd "$(dirname "$0")" && pwd)/cli_checks.sh"

lossy=$'\xf0\x9f\x98\x80a\n'  # 😀, which GBK lacks, then a

# Three listed files, the second failing (missing, or refused by --strict), on one thread
# and on several: the third is converted past the failure, records in list order.
for threads in 1 4; do
    for failure in missing strict; do
        name="-j $threads, $failure"
        rm -rf listed && mkdir listed && cd listed || exit 1
        printf 'a\n' > 1.txt
        printf 'a\n' > 3.txt
        strict=()
        reason='Cannot open file'
        if [ "$failure" = strict ]; then
            printf '%s' "$lossy" > 2.txt
            strict=(--strict)
            reason='Cannot convert file'
        fi
        "$cli" --keep-going "${strict[@]}" -j "$threads" --export gbk --find a --replace b \
            -- 1.txt 2.txt 3.txt > out.txt 2> err.txt
        code=$?
        check "$name: exit 1" test "$code" -eq 1
        check "$name: records of the others" \
            test "$(cat out.txt)" = "$(printf 'OK\t1.txt\nOK\t3.txt')"
        check "$name: the failure on stderr" grep -q "^$reason \"$PWD/2.txt\"" err.txt
        check "$name: summary last" test "$(tail -n 1 err.txt)" = \
            "quorvex-cli: 2 converted, 0 unchanged, 1 failed, 2 replacements, 0 characters lost"
        check "$name: two lines on stderr" test "$(wc -l < err.txt)" -eq 2
        check "$name: first converted" test "$(cat 1.txt)" = b
        check "$name: third converted past the failure" test "$(cat 3.txt)" = b
        check "$name: failing file left" test ! -e 2.txt.bak
        if [ "$failure" = strict ]; then
            check "$name: refused file untouched" test "$(cat 2.txt)" = "${lossy%$'\n'}"
        fi
        cd .. || exit 1
    done
done

# Without --keep-going the first failure still ends the run.
rm -rf plain && mkdir plain && printf 'a\n' > plain/1.txt && printf 'a\n' > plain/3.txt
"$cli" --find a --replace b -- plain/1.txt plain/2.txt plain/3.txt > out.txt 2> err.txt
check "without --keep-going: exit 1" test $? -eq 1
check "without --keep-going: the run ends there" test "$(cat plain/3.txt)" = a
check "without --keep-going: no summary" test "$(wc -l < err.txt)" -eq 1

# Nothing failing: exit 0, and the summary counts the characters an export lost.
printf '%s' "$lossy" > lossy.txt
"$cli" --keep-going --export gbk --find a --replace b lossy.txt > out.txt 2> err.txt
check "no failure: exit 0" test $? -eq 0
check "no failure: the loss warned of" grep -q 'written as "?"' err.txt
check "no failure: summary" test "$(tail -n 1 err.txt)" = \
    "quorvex-cli: 1 converted, 0 unchanged, 0 failed, 1 replacement, 1 character lost"

# A walked tree with a failing file in its middle: the walk goes on, and the summary takes
# the place of the walk's own line.
for threads in 1 4; do
    rm -rf tree && mkdir -p tree/sub
    printf 'a\n' > tree/1.txt
    printf '%s' "$lossy" > tree/sub/2.txt
    printf 'zzz\n' > tree/sub/3.txt
    printf 'a\0b' > tree/sub/4.bin
    printf 'a\n' > tree/z.txt
    "$cli" --keep-going --strict -j "$threads" --export gbk --find a --replace b tree \
        > out.txt 2> err.txt
    code=$?
    check "tree -j $threads: exit 1" test "$code" -eq 1
    check "tree -j $threads: went on past the failure" test "$(cat tree/z.txt)" = b
    check "tree -j $threads: failing file untouched" test ! -e tree/sub/2.txt.bak
    check "tree -j $threads: summary" test "$(tail -n 1 err.txt)" = \
        "quorvex-cli: 2 converted, 1 unchanged, 1 failed, 2 replacements, 0 characters lost, 1 skipped as binary"
    check "tree -j $threads: one summary line" test "$(grep -c '^quorvex-cli:' err.txt)" -eq 1
done

# Where going on means nothing, or the run is of another kind, it is bad usage.
printf 'a\n' > usage.txt
for other in '--search --find a' '--dry-run' '--diff' '--restore'; do
    # shellcheck disable=SC2086 # each is one option and its arguments
    "$cli" --keep-going $other usage.txt > /dev/null 2> err.txt
    code=$?
    check "--keep-going with $other is bad usage" test "$code" -eq 2
    check "--keep-going with $other: told why" grep -Eq 'excludes --keep-going|--keep-going excludes' err.txt
done
check "usage.txt untouched" test ! -e usage.txt.bak
"$cli" --help > help.txt
check "--help tells of --keep-going" grep -q -- '--keep-going' help.txt

echo "cli keep-going: $passed passed, $failed failed"
test "$failed" -eq 0
