#!/usr/bin/env bash
# Sets up, builds and starts quorvex-cli; with no arguments it shows its help.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh > /dev/null
if (($#)); then
    exec ./build/quorvex-cli "$@"
fi
exec ./build/quorvex-cli --help
