#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing (through sudo when not root),
# and configures and builds. Sourced by play.sh and test.sh. Everything it prints goes to
# standard error, so the standard output of play.sh is the game's alone.
set -euo pipefail

# One package a word; add new ones anywhere in the list.
VELUNOR_PACKAGES=(
  g++ cmake ninja-build pkg-config
  wordnet-base wordnet-sense-index scowl pocketsphinx-en-us libsphinxbase-dev
  libcurl4-openssl-dev nlohmann-json3-dev libstb-dev libpng-dev libjpeg62-turbo-dev
  libgtest-dev libbenchmark-dev
  libcpp-httplib-dev zlib1g-dev libsqlite3-dev libpq-dev postgresql
  libsdl2-dev libsdl2-ttf-dev libharfbuzz-dev libicu-dev fonts-khmeros fonts-font-awesome
)
# The tests also check the formatting of the sources, build once more with clang (its
# sanitizer runtimes come in libclang-rt-14-dev) and drive headless Chromium over the DevTools
# protocol from Debian's python3: test.sh adds these.
VELUNOR_TEST_PACKAGES=(clang-format clang libclang-rt-14-dev chromium python3-websockets)
# scripts/fuzz.sh builds the libFuzzer programs with the same clang.
VELUNOR_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# scripts/web-build.sh builds the WebAssembly version with emscripten (binaryen comes with it),
# whose optimiser needs node-acorn; the header-only libraries compile as they are.
VELUNOR_WEB_PACKAGES=(emscripten node-acorn cmake ninja-build nlohmann-json3-dev libstb-dev)

velunor_missing_packages() {
  local pkg missing=()
  for pkg in "${VELUNOR_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  echo "${missing[@]:-}"
}

# The command a root shell can run when this script cannot install by itself.
velunor_root_hint() {
  echo "Run this line as root, then run ${0##*/} again:" >&2
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $1" >&2
}

velunor_install_packages() {
  local missing
  missing=$(velunor_missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing missing packages: $missing" >&2
  # sudo resets the environment, so the front end is passed through env on its command line.
  local as_root=(env DEBIAN_FRONTEND=noninteractive)
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Missing packages: $missing; not root and sudo is not available." >&2
      velunor_root_hint "$missing"
      return 1
    fi
    as_root=(sudo "${as_root[@]}")
  fi
  # shellcheck disable=SC2086
  if ! "${as_root[@]}" apt-get update -q >&2 ||
     ! "${as_root[@]}" apt-get install -y -q --no-install-recommends $missing >&2; then
    echo "Installing the packages failed." >&2
    velunor_root_hint "$missing"
    return 1
  fi
}

# velunor_build <build-dir> <cmake options...>: configures once, then builds what changed.
velunor_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$VELUNOR_ROOT" -B "$dir" -G Ninja "$@" >&2
  fi
  cmake --build "$dir" >&2
}
