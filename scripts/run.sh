#!/usr/bin/env bash
# Builds the programs and runs the launcher (the player's entry point) with
# the given arguments. Installs missing Debian packages first (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tb_install_deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target tb-launcher tb-game
exec "build/release/bin/Tamberlyn Q88" "$@"
