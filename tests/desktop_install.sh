#!/usr/bin/env bash
# The desktop entry passes the system's validator, and an install puts it and the icon at
# every size (and the scalable one) where desktops look for them.
#   desktop_install.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# The validator exits 0 on hints and some warnings; anything it says is a finding here.
report=$(desktop-file-validate "$source_dir/resources/quorvex.desktop" 2>&1) ||
    fail "desktop-file-validate rejects the entry"
[ -z "$report" ] || fail "desktop-file-validate: $report"

cmake --install "$build_dir" --prefix "$prefix" > /dev/null || fail "cmake --install"
[ -f "$prefix/share/applications/quorvex.desktop" ] || fail "desktop entry not installed"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/quorvex.png
    if [ ! -f "$icon" ]; then
        fail "no ${size}x${size} icon"
    elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
        fail "the ${size}x${size} icon is $(png_size "$icon")"
    fi
done
svg=$prefix/share/icons/hicolor/scalable/apps/quorvex.svg
grep -q '<svg' "$svg" 2> /dev/null || fail "no scalable icon"
icon_name=$(sed -n 's/^Icon=//p' "$source_dir/resources/quorvex.desktop")
[ "$icon_name" = quorvex ] || fail "the entry names the icon \"$icon_name\""

echo "desktop: $((failures == 0)) passed, $((failures != 0)) failed"
[ "$failures" -eq 0 ]
