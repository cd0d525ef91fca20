#!/usr/bin/env bash
# Fuzzes one target of fuzz/ for real with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer):
#
#   scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]   # default 60 s
#   scripts/fuzz.sh list                                      # the targets
#
# The working corpus grows in build/fuzz/corpus/TARGET (seeded from fuzz/corpus/TARGET); a
# crash is written to build/fuzz/crashes/TARGET/. Once it is fixed, copy the input into
# fuzz/reproducers/TARGET/, so that ./test.sh replays it from then on.
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$VELUNOR_ROOT/scripts/setup.sh"

targets() {
  local src
  for src in "$VELUNOR_ROOT"/fuzz/*_fuzz.cpp; do
    src=${src##*/}
    echo "${src%_fuzz.cpp}"
  done
}

target=${1:-}
if [ -z "$target" ] || [ "$target" = list ] || [ "$target" = -h ] || [ "$target" = --help ]; then
  [ -z "$target" ] && echo "usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]" >&2
  targets
  [ -n "$target" ] && exit 0
  exit 2
fi
if ! targets | grep -qx "$target"; then
  echo "fuzz.sh: no target '$target'; the targets are: $(targets | tr '\n' ' ')" >&2
  exit 2
fi
seconds=${2:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "fuzz.sh: SECONDS must be a whole number, not '$seconds'" >&2
  exit 2
fi
shift $(( $# >= 2 ? 2 : 1 ))

VELUNOR_PACKAGES+=("${VELUNOR_FUZZ_PACKAGES[@]}")
velunor_install_packages
build="$VELUNOR_ROOT/build/fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CXX=clang++ cmake -S "$VELUNOR_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELUNOR_FUZZ=ON -DVELUNOR_TESTS=OFF -DVELUNOR_BENCH=OFF -DVELUNOR_DESKTOP=OFF
fi
cmake --build "$build" --target "fuzz_$target"

corpus="$build/corpus/$target"
crashes="$build/crashes/$target"
mkdir -p "$corpus" "$crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$crashes/" "$@" "$corpus" "$VELUNOR_ROOT/fuzz/corpus/$target"
