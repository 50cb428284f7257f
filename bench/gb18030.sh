#!/usr/bin/env bash
# Times quorvex-cli's GB18030 conversions side by side with iconv's (hyperfine): the
# benchmark's Chinese text in GB18030, with an emoji, a character of CJK extension B and a
# yen sign (four-byte sequences all three) ending every line, to UTF-8, and the same text in
# UTF-8 back to GB18030; each alone and with a replacement on the way. quorvex-cli and
# iconv must agree on both results before their times are compared.
# Each table gives every command's median wall time and CPU time and both as a ratio to
# iconv's, measured in the same hyperfine run.
#   bash bench/gb18030.sh [RESULT.md]
#   SIZE_MIB=256 RUNS=5 BUILD=build by default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=${SIZE_MIB:-256}
runs=${RUNS:-5}
result=${1:-$build/bench-gb18030.md}
cli="$build/quorvex-cli --codepage gb18030"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvex-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
gb18030=$work/gb18030.txt
utf8=$work/utf8.txt
target=$work/work.txt

"$build/quorvex-make-corpus" "$work/plain.txt" "$size" 54936
# 😀 94 39 fc 36, 𠀀 95 32 82 36, ¥ 81 30 84 36: a line break is never inside a character.
LC_ALL=C sed 's/$/ \x94\x39\xfc\x36\x95\x32\x82\x36\x81\x30\x84\x36/' "$work/plain.txt" > "$gb18030"
rm "$work/plain.txt"
iconv -f GB18030 -t UTF-8 "$gb18030" > "$utf8"
echo "$(stat -c %s "$gb18030") bytes of GB18030 text, $(stat -c %s "$utf8") in UTF-8"

cp "$gb18030" "$target" && $cli --export utf8 "$target" > /dev/null
cmp "$utf8" "$target" || { echo "quorvex-cli and iconv disagree on GB18030 to UTF-8" >&2; exit 1; }
cp "$utf8" "$target" && rm -f "$target.bak" && $cli --export ansi "$target" > /dev/null
cmp "$gb18030" "$target" || { echo "quorvex-cli and iconv disagree on UTF-8 to GB18030" >&2; exit 1; }
rm -f "$target" "$target.bak"

source "$root/bench/timed.sh"

: > "$result"
# iconv's copy is removed first, so that it writes a new file as a conversion does.
timed "$size MiB of GB18030 text, to UTF-8" \
    "cp $gb18030 $target && rm -f $target.bak $work/copy.txt" \
    "iconv GB18030 to UTF-8" "iconv -f GB18030 -t UTF-8 $gb18030 > $work/copy.txt" \
    "quorvex-cli --export utf8" "$cli --export utf8 $target" \
    "quorvex-cli --find 换 --replace 改 --export utf8" "$cli --find 换 --replace 改 --export utf8 $target"
timed "The same text in UTF-8, to GB18030" \
    "cp $utf8 $target && rm -f $target.bak $work/copy.txt" \
    "iconv UTF-8 to GB18030" "iconv -f UTF-8 -t GB18030 $utf8 > $work/copy.txt" \
    "quorvex-cli --export ansi" "$cli --export ansi $target" \
    "quorvex-cli --find 换 --replace 改 --export ansi" "$cli --find 换 --replace 改 --export ansi $target"
cat "$result"
echo "Tables written to $result"
