#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$VELUNOR_ROOT/scripts/setup.sh"
velunor_install_packages
velunor_build "$VELUNOR_ROOT/build/test" -DCMAKE_BUILD_TYPE=Debug -DVELUNOR_SANITIZE=ON -DVELUNOR_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$VELUNOR_ROOT/build/test" --output-on-failure -j "$(nproc)" "$@"
