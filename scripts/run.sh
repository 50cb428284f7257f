#!/usr/bin/env bash
# Sets up, builds and starts the window program; arguments are files to list.
# Without a display it shows quorvex-cli's help instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh > /dev/null
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to show the window on; the command-line program is build/quorvex-cli:"
    exec ./build/quorvex-cli --help
fi
exec ./build/quorvex "$@"
