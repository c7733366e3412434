#!/usr/bin/env bash
# Builds everything and passes the tests, twice: a normal build, and a build
# under AddressSanitizer and UndefinedBehaviorSanitizer. Installs missing
# Debian packages first (as root). Prints how long each phase took.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: scripts/test.sh

Builds everything and runs every test in two trees: the normal build
(build/release) and a build under AddressSanitizer and
UndefinedBehaviorSanitizer (build/asan). Installs the Debian packages the
build needs first when any is missing (as root; TB_SKIP_DEPS=1 skips the
check). Compiles go through ccache (~/.cache/ccache, or TB_CCACHE_DIR). Ends
with the time each phase took.

  TB_JOBS=N   caps the compile and test jobs (default: every core)
  --help      prints this and exits
EOF
}
case "$#:${1-}" in
  0:) ;;
  1:-h | 1:--help) usage; exit 0 ;;
  *) echo "scripts/test.sh: unknown argument: $*" >&2; usage >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
source scripts/build_settings.sh
tb_compile_cache "$(pwd -P)"

phases=()
record_phase() {  # record_phase <name> <seconds> <exit code>
  phases+=("$(printf '%-24s %3d:%02d%s' "$1" $(($2 / 60)) $(($2 % 60)) "$([ "$3" = 0 ] || echo '  (failed)')")")
}
phase() {  # phase <name> <command...>: runs the command and records its time
  local name=$1 start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  record_phase "$name" $((SECONDS - start)) $rc
  return $rc
}
report() {
  local status=$?
  if [ ${#phases[@]} -gt 0 ]; then
    echo "== phase durations (min:s)"
    printf '  %s\n' "${phases[@]}"
    printf '  %-24s %3d:%02d\n' total $((SECONDS / 60)) $((SECONDS % 60))
  fi
  if [ -n "$cache_before" ]; then
    local after
    after=$(cache_counts)
    echo "  compiles from the cache: $((${after% *} - ${cache_before% *})) hits, $((${after#* } - ${cache_before#* })) misses"
  fi
  return $status
}
trap report EXIT
cache_counts() {  # "<hits> <misses>" so far
  ccache --print-stats 2>/dev/null | awk '$1 ~ /^(direct|preprocessed)_cache_hit$/ { h += $2 }
    $1 == "cache_miss" { m = $2 } END { print h + 0, m + 0 }'
}
cache_before=

source scripts/deps.sh
phase deps tb_install_deps
if command -v ccache >/dev/null; then cache_before=$(cache_counts); fi

tb_jobs
# A test that crashes is reported by its own output; a core file of the
# sanitizer tree's programs (over 1 GB each) would only fill the disk.
ulimit -c 0
configure() {  # configure <tree> <dir> <cmake options...>
  local tree=$1 dir=$2
  shift 2
  phase "$tree: configure" cmake -S . -B "$dir" -G Ninja -DTB_WERROR=ON "$@" >/dev/null
}
run_tests() {  # run_tests <tree> <dir>
  phase "$1: test" ctest --test-dir "$2" -j "$jobs" --output-on-failure --timeout 600
}

# Both trees carry line tables only (-g1; the normal one's settings are in
# build_settings.sh, which scripts/run.sh builds with too). The sanitizer
# tree is built -Og, which costs its compiles less than half of what -O1 does.
echo "== normal build"
configure normal build/release "${tb_normal_tree[@]}"
phase "normal: build" cmake --build build/release -j "$jobs"
configure sanitizer build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-Og -g1" \
  -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" -DTB_SANITIZE=ON -DTB_BUILD_BENCH=OFF

# The normal tree's tests leave cores idle once only the end-to-end runs,
# one at a time, are left: the sanitizer tree builds meanwhile at the
# lowest priority, so it takes only what the tests leave, and its output
# is printed once the tests are done.
build_log=build/asan/build.log
build_start=$SECONDS
nice -n 19 cmake --build build/asan -j "$jobs" >"$build_log" 2>&1 &
build_pid=$!
trap 'kill $build_pid 2>/dev/null || true' INT TERM
echo "== normal tests (the sanitizer tree building beside them: $build_log)"
tests_rc=0
run_tests normal build/release || tests_rc=$?
build_rc=0
wait $build_pid || build_rc=$?
record_phase "sanitizer: build" $((SECONDS - build_start)) $build_rc
echo "== sanitizer build"
cat "$build_log"
[ $tests_rc = 0 ] || exit $tests_rc
[ $build_rc = 0 ] || exit $build_rc
echo "== sanitizer tests"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests sanitizer build/asan
echo "== all tests passed"
