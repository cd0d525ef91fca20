#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing (through sudo when not root).
# Sourced by play.sh and test.sh.
set -euo pipefail

VELUNOR_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libcurl4-openssl-dev nlohmann-json3-dev libstb-dev
  libgtest-dev libbenchmark-dev
)
# Only scripts/fuzz.sh needs these (clang with libFuzzer); the test build replays the fuzz
# corpora with g++.
VELUNOR_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

velunor_missing_packages() {
  local pkg missing=()
  for pkg in "${VELUNOR_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  echo "${missing[@]:-}"
}

velunor_install_packages() {
  local missing
  missing=$(velunor_missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing missing packages: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  # shellcheck disable=SC2086
  $sudo apt-get update -q
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
}

# velunor_build <build-dir> <cmake options...>: configures once, then builds what changed.
velunor_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$VELUNOR_ROOT" -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir"
}
