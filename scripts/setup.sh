#!/usr/bin/env bash
# Installs what building and testing Quorvex needs on Debian 12, then configures and builds.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    g++ cmake ninja-build pkg-config
    libicu-dev libcli11-dev
    libgtest-dev libbenchmark-dev hyperfine
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libgl-dev
    fonts-wine fonts-wqy-microhei
    xvfb xauth xdotool libgl1-mesa-dri
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset default
cmake --build --preset default
