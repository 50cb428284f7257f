#!/usr/bin/env bash
# quorvex-cli given folders: what a walk converts, what it passes over, what it prints, and
# that a second run writes nothing.
set -u
cli=$1
source "$(cd "$(dirname "$0")" && pwd)/cli_checks.sh"
gbk() { printf '\xd6\xd0%s\n' "$1"; }  # 中 in GBK, then ASCII

# tree NAME: a fresh fixture tree, in a git work tree with a .gitignore.
tree() {
    rm -rf "$1" && mkdir -p "$1/src/deep" "$1/build" "$1/.cache" "$1/docs"
    (cd "$1" && git init -q .)
    gbk a > "$1/src/a.txt"
    gbk b > "$1/src/B.txt"
    gbk deep > "$1/src/deep/c.txt"
    printf 'no chinese here\n' > "$1/src/plain.txt"
    gbk build > "$1/build/out.txt"
    gbk cache > "$1/.cache/hidden.txt"
    gbk log > "$1/docs/run.log"
    gbk keep > "$1/docs/keep.log"
    printf '\xd6\xd0\0binary' > "$1/src/image.bin"
    gbk old > "$1/src/old.txt.bak"
    gbk git > "$1/.git/notes.txt"
    printf 'build/\n*.log\n!keep.lo[g]\n' > "$1/.gitignore"
    ln -s ../build/out.txt "$1/src/link.txt"
}

# The records come in walk order, for the files written only; the summary counts them.
tree t
"$cli" --find 中 --replace 之 t > out.txt 2> err.txt
check "walk exits 0" test $? -eq 0
check "walk records the written files in order" test "$(cat out.txt)" = \
    "$(printf 'OK\tt/docs/keep.log\nOK\tt/src/B.txt\nOK\tt/src/a.txt\nOK\tt/src/deep/c.txt')"
check "walk summary" test "$(cat err.txt)" = \
    "quorvex-cli: 4 files converted, 1 left unchanged, 1 skipped as binary"
check "unchanged file not written" test ! -e t/src/plain.txt.bak
check "ignored folder untouched" test "$(cat t/build/out.txt | od -An -tx1 | head -c 6)" = " d6 d0"
check "ignored file untouched" test ! -e t/docs/run.log.bak
check "hidden folder untouched" test ! -e t/.cache/hidden.txt.bak
check "binary file untouched" test ! -e t/src/image.bin.bak
check "link met inside not followed" test ! -e t/src/link.txt.bak -a ! -e t/build/out.txt.bak
check "backup not converted" test ! -e t/src/old.txt.bak.bak
check "git folder untouched" test -z "$(find t/.git -name '*.bak')"

"$cli" --find 中 --replace 之 t > out.txt 2> err.txt
check "second run writes nothing" test ! -s out.txt
check "second run summary" test "$(cat err.txt)" = \
    "quorvex-cli: 0 files converted, 5 left unchanged, 1 skipped as binary"

# A dry run lists every text file the walk reaches, and binary files as binary.
tree t
"$cli" --dry-run --find 中 t > out.txt 2> err.txt
check "dry run lists text and binary files" test "$(cut -f1,2,4 out.txt)" = "$(printf '%s\n' \
    'ansi	1	t/docs/keep.log' 'ansi	1	t/src/B.txt' 'ansi	1	t/src/a.txt' \
    'ansi	1	t/src/deep/c.txt' 'binary	0	t/src/image.bin' 'ansi	0	t/src/plain.txt')"
check "dry run writes nothing" test -z "$(find t -name '*.bak' ! -name old.txt.bak)"

# --hidden and --no-ignore widen the walk; globs narrow it.
"$cli" --dry-run --hidden --no-ignore t > out.txt 2> /dev/null
check "hidden and ignored files walked when asked" test "$(cut -f4 out.txt | tr '\n' ' ')" = \
    "t/.cache/hidden.txt t/.gitignore t/build/out.txt t/docs/keep.log t/docs/run.log t/src/B.txt t/src/a.txt t/src/deep/c.txt t/src/image.bin t/src/plain.txt "
"$cli" --dry-run -g '*.txt' -g '!src/deep/**' t > out.txt 2> /dev/null
check "globs select and leave out" test "$(cut -f4 out.txt | tr '\n' ' ')" = \
    "t/src/B.txt t/src/a.txt t/src/plain.txt "

# A listed link to a folder is followed; a listed file keeps today's rule: written even
# when nothing changes.
ln -s t walked-link
"$cli" --find 中 --replace 之 walked-link > out.txt 2> /dev/null
check "listed link to a folder walked" test "$(head -n 1 out.txt)" = \
    "$(printf 'OK\twalked-link/docs/keep.log')"
"$cli" --find 猫 --replace 狗 t/src/plain.txt > out.txt 2> err.txt
check "listed file written though unchanged" test -e t/src/plain.txt.bak
check "no summary without a walk" test ! -s err.txt

# Files prepared on several threads are still written, and their records printed, in the
# order of the walk; -j 1 and -j 4 leave the same tree.
for threads in 1 4; do
    rm -rf many && mkdir -p many/a many/b
    for i in $(seq 100 199); do printf '中%s\n' "$i" > "many/a/$i.txt"; printf 'x\n' > "many/b/$i.txt"; done
    printf '中\n' > many/b/150.txt
    "$cli" -j "$threads" --find 中 --replace 之 many > "out$threads.txt" 2> err.txt
    check "-j $threads: records in walk order" test "$(cut -f2 "out$threads.txt")" = \
        "$( (seq 100 199 | sed 's|.*|many/a/&.txt|'; echo many/b/150.txt) )"
    check "-j $threads: every file converted once" test "$(cat many/a/*.txt many/b/150.txt | grep -c 之)" = 101
    check "-j $threads: unchanged files untouched" test "$(find many/b -name '*.bak' | wc -l)" = 1
done
"$cli" -j 0 --find a many > /dev/null 2> err.txt && code=0 || code=$?
check "-j 0 is bad usage" test "$code" = 2

# A name is anyone's choice of bytes: in records, messages and diff headers its control
# characters and bidirectional overrides are escaped, never sent to the terminal.
rm -rf names && mkdir names
evil=$(printf 'a\033]0;pwned\007\rOK\342\200\256txt.exe')
shown='a\x1b]0;pwned\x07\x0dOK\u202etxt.exe'
gbk x > "names/$evil"
"$cli" --find 中 --replace 之 --dry-run names > out.txt 2> err.txt
check "record escapes the name" test "$(cut -f4 out.txt)" = "names/$shown"
"$cli" --find 中 --replace 之 --diff names > out.txt 2> err.txt
check "diff header escapes the name" grep -qxF -- "--- names/$shown	GBK" out.txt
check "nothing raw reaches the terminal" test "$(tr -d '\n\t' < out.txt | tr -d '[:print:]' | LC_ALL=C tr -d '\200-\377' | wc -c)" = 0
"$cli" --find 中 --replace 之 "names/$evil.gone" > out.txt 2> err.txt
check "message escapes the name" grep -qF "names/$shown.gone" err.txt
# The text itself: to a terminal its control characters are escaped, into a pipe it stays
# as it is, for patch.
rm -rf lines && mkdir lines
printf '\xd6\xd0 \033]0;pwned\007\033[2J\tend\n' > lines/a.txt
"$cli" --find 中 --replace 之 --diff --color never lines/a.txt > out.txt 2> err.txt
check "diff into a pipe keeps the bytes" grep -qF "$(printf '\033[2J')" out.txt
script -qec "$cli --find 中 --replace 之 --diff --color never lines/a.txt" /dev/null > tty.txt 2>&1
check "diff to a terminal escapes control characters" grep -qF '+之 \x1b]0;pwned\x07\x1b[2J' tty.txt
check "diff to a terminal keeps tabs" grep -qF "$(printf '\\x1b[2J\tend')" tty.txt
check "diff to a terminal sends no escape of the file's" test "$(grep -c "$(printf '\033')" tty.txt)" = 0
"$cli" --find 中 --replace 之 -z --dry-run names > out.txt 2> err.txt
check "-z keeps the name as it is" grep -qaF "names/$evil" out.txt

echo "cli walk: $passed passed, $failed failed"
test "$failed" -eq 0
