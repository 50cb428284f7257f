#!/usr/bin/env bash
# Installs what building and testing Quorvex needs on Debian 12, then configures and builds.
# With --for-tests it also installs what only the sanitizer and fuzzing runs need, so that
# merely building and starting the program does not pull a second compiler.
set -euo pipefail
cd "$(dirname "$0")/.."

for_tests=false
case "${1:-}" in
    "") ;;
    --for-tests) for_tests=true ;;
    *) echo "usage: $0 [--for-tests]" >&2; exit 2 ;;
esac

packages=(
    g++ cmake ninja-build pkg-config
    libicu-dev libcli11-dev libpcre2-dev
    libgtest-dev libbenchmark-dev hyperfine ripgrep
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libgl-dev qt6-translations-l10n
    fonts-wine fonts-wqy-microhei
    xvfb xauth xdotool xclip openbox libgl1-mesa-dri
    desktop-file-utils git
    # The hanzi frequencies are made at build time from jieba's dictionary and Unihan; the
    # tests of the recognition read Chinese fortunes and European word lists.
    python3 python3-jieba unicode-data fortunes-zh
    wfrench wngerman wspanish witalian wportuguese wpolish wbulgarian wukrainian
)
if $for_tests; then
    # clang only recommends its runtimes (libFuzzer, clang's ASan), and we install without
    # recommends; llvm puts llvm-symbolizer on the PATH, so a fuzzer's report names source lines.
    packages+=(clang libclang-rt-14-dev llvm)
    # The diff's tests apply it with patch.
    packages+=(patch)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    # sudo drops most of the caller's environment, so the setting goes inside it.
    if [ "$(id -u)" -eq 0 ]; then
        as_root=(env DEBIAN_FRONTEND=noninteractive)
    elif command -v sudo > /dev/null; then
        as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
    else
        echo "These packages are missing: ${missing[*]}" >&2
        echo "Installing them needs root, and sudo is not installed. Either run this script" >&2
        echo "as root, or have an administrator run:" >&2
        echo "    apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset default
cmake --build --preset default
