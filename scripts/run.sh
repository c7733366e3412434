#!/usr/bin/env bash
# Builds the programs and runs the launcher (the player's entry point) with
# the given arguments. Installs missing Debian packages first (as root). It
# builds in scripts/test.sh's normal tree with its compile cache, so a build
# of either serves the other; TB_JOBS caps the compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build_settings.sh
tb_compile_cache "$(pwd -P)"
source scripts/deps.sh
tb_install_deps
tb_jobs
cmake -S . -B build/release -G Ninja "${tb_normal_tree[@]}" >/dev/null
cmake --build build/release -j "$jobs" --target tb-launcher tb-game
exec "build/release/bin/Tamberlyn Q88" "$@"
