#!/usr/bin/env bash
# Builds the web build into build/web/ with Debian's emscripten: velunor.js and velunor.wasm (the
# engine, the game and its bot as WebAssembly, the shipped resources inside), index.html and the
# fonts it loads. Served, index.html is the game on the page's canvas (?autoplay=N: the bot);
# scripts/web-console.py opens it in headless Chromium.
# Given arguments, it then runs the game under node with them:
#   scripts/web-build.sh --headless --autoplay 2 --lang km --seed 1
# The web build's tests (ctest --test-dir build/web) compare their accounts with a desktop
# build's velunor and serve the site with its velunor-server: build/release/'s, or those of the
# desktop build folder --native names (./test.sh passes its own):
#   scripts/web-build.sh --native build/test
# Everything the build prints goes to standard error, so the standard output is the game's alone.
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$VELUNOR_ROOT/scripts/setup.sh"
VELUNOR_PACKAGES=("${VELUNOR_WEB_PACKAGES[@]}")
velunor_install_packages

native_build=$VELUNOR_ROOT/build/release
if [ "${1:-}" = "--native" ]; then
  [ $# -ge 2 ] || { echo "web-build.sh: --native needs a desktop build folder" >&2; exit 2; }
  native_build=$(cd "$2" && pwd)
  shift 2
fi
dir=$VELUNOR_ROOT/build/web
native=$native_build/app/velunor
if [ ! -f "$dir/build.ninja" ]; then
  emcmake cmake -S "$VELUNOR_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELUNOR_NATIVE_VELUNOR="$native" >&2
elif ! grep -qxF "VELUNOR_NATIVE_VELUNOR:FILEPATH=$native" "$dir/CMakeCache.txt"; then
  # Another desktop build to compare with: only the tests' command lines change.
  cmake "$dir" -DVELUNOR_NATIVE_VELUNOR="$native" >&2
fi
cmake --build "$dir" >&2
if [ $# -gt 0 ]; then exec node "$dir/velunor.js" "$@"; fi
