#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# ./test.sh --clang does the same with clang instead of g++ (in build/test-clang); any other
# arguments go to ctest.
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$VELUNOR_ROOT/scripts/setup.sh"
build_dir="$VELUNOR_ROOT/build/test"
if [ "${1:-}" = "--clang" ]; then
  shift
  build_dir="$VELUNOR_ROOT/build/test-clang"
  export CC=clang CXX=clang++
fi
VELUNOR_PACKAGES+=("${VELUNOR_TEST_PACKAGES[@]}")
velunor_install_packages
velunor_build "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DVELUNOR_SANITIZE=ON -DVELUNOR_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@"
