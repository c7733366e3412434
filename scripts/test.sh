#!/usr/bin/env bash
# Builds everything and passes the tests, twice: a normal build, and a build
# under AddressSanitizer and UndefinedBehaviorSanitizer. Installs missing
# Debian packages first (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tb_install_deps

jobs=$(nproc)
run_tree() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DTB_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

echo "== normal build"
run_tree build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTB_BUILD_BENCH=ON
echo "== sanitizer build"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tree build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DTB_SANITIZE=ON -DTB_BUILD_BENCH=OFF
echo "== all tests passed"
