#!/usr/bin/env bash
# Takes a picture of the main window on a private X server: docs/screenshot.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screenshot.png}
source "$root/tests/x11_session.sh"
command -v import > /dev/null || {
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y -qq --no-install-recommends imagemagick
}
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config  # the window as a first start shows it
trap 'kill "${app_pid:-}" 2> /dev/null; x11_stop; rm -rf "$work"' EXIT
printf '\xd6\xd0\xce\xc4' > "$work/报告.txt"
printf 'abc' > "$work/notes.txt"

x11_start

"$root/build/quorvex" --banner-url "${BANNER_URL:-http://127.0.0.1:9/}" "$work/报告.txt" "$work/notes.txt" &
app_pid=$!
window=$(x11_window '^QuorvexV1\.0 $')
sleep 0.5
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "Saved $out"
