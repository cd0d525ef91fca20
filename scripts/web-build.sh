#!/usr/bin/env bash
# Builds the web build into build/web/ with Debian's emscripten: velunor.js and velunor.wasm (the
# engine, the game and its bot as WebAssembly, the shipped resources inside), index.html and the
# fonts it loads. Served, index.html is the game on the page's canvas (?autoplay=N: the bot);
# scripts/web-console.py opens it in headless Chromium.
# Given arguments, it then runs the game under node with them:
#   scripts/web-build.sh --headless --autoplay 2 --lang km --seed 1
# When build/release/ holds a desktop build, its velunor is what the web build's tests compare
# their accounts with (ctest --test-dir build/web). Everything the build prints goes to standard
# error, so the standard output is the game's alone.
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$VELUNOR_ROOT/scripts/setup.sh"
VELUNOR_PACKAGES=("${VELUNOR_WEB_PACKAGES[@]}")
velunor_install_packages

dir=$VELUNOR_ROOT/build/web
native=$VELUNOR_ROOT/build/release/app/velunor
if [ ! -f "$dir/build.ninja" ]; then
  emcmake cmake -S "$VELUNOR_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELUNOR_NATIVE_VELUNOR="$native" >&2
fi
cmake --build "$dir" >&2
if [ $# -gt 0 ]; then exec node "$dir/velunor.js" "$@"; fi
