#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test;
# then builds the web site (scripts/web-build.sh, build/web/) and runs its tests in headless
# Chromium against this build's velunor and velunor-server, none of them skipped.
# ./test.sh --clang does the same with clang instead of g++ (in build/test-clang), without the
# web part; any other arguments go to the native ctest, and leave the web part out too.
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$VELUNOR_ROOT/scripts/setup.sh"
build_dir="$VELUNOR_ROOT/build/test"
if [ "${1:-}" = "--clang" ]; then
  shift
  build_dir="$VELUNOR_ROOT/build/test-clang"
  export CC=clang CXX=clang++
fi
web=""
[ "$build_dir" = "$VELUNOR_ROOT/build/test" ] && [ $# -eq 0 ] && web=1
VELUNOR_PACKAGES+=("${VELUNOR_TEST_PACKAGES[@]}")
[ -n "$web" ] && VELUNOR_PACKAGES+=("${VELUNOR_WEB_PACKAGES[@]}")
velunor_install_packages
velunor_build "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DVELUNOR_SANITIZE=ON -DVELUNOR_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@" || status=$?
if [ -n "$web" ]; then
  # Everything the web tests need is installed above: a test that would skip fails instead.
  export VELUNOR_WEB_TESTS_REQUIRED=1
  began=$SECONDS
  if "$VELUNOR_ROOT/scripts/web-build.sh" --native "$build_dir"; then
    ctest --test-dir "$VELUNOR_ROOT/build/web" --output-on-failure -j "$(nproc)" || status=1
  else
    status=1
  fi
  echo "The web build and its tests took $((SECONDS - began)) s." >&2
fi
exit "$status"
