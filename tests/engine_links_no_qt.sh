#!/usr/bin/env bash
# The engine stays free of Qt: no Qt header in its sources, no Qt symbol in its archive,
# and no Qt library in a program that links only the engine.
set -u
archive=$1
engine_only_program=$2
sources=$3
status=0
grep -rnE '#include\s*[<"]Q[A-Za-z]|#include\s*[<"]qt' "$sources"
case $? in
    0) echo "engine sources include Qt headers"; status=1 ;;
    1) ;;
    *) echo "cannot read the engine sources in $sources"; status=1 ;;
esac
if nm -C "$archive" | grep -E '\bQ[A-Z][A-Za-z]+::|\bqt_|\bQString\b'; then
    echo "engine archive refers to Qt symbols"; status=1
fi
if ldd "$engine_only_program" | grep -i 'libQt'; then
    echo "a program built on the engine alone links Qt"; status=1
fi
nm "$archive" | grep -q ' T .*ReplaceAll' || { echo "engine archive looks empty"; status=1; }
ldd "$engine_only_program" | grep -q 'libicuuc' ||
    { echo "no libraries listed for $engine_only_program"; status=1; }
exit $status
