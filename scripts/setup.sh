#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing (through sudo when not root),
# and configures and builds. Sourced by play.sh and test.sh. Everything it prints goes to
# standard error, so the standard output of play.sh is the game's alone.
set -euo pipefail

# What building and playing need (the game, its tools and the local server); one package a
# word, add new ones anywhere in the list.
VELUNOR_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libsphinxbase-dev libcurl4-openssl-dev nlohmann-json3-dev libstb-dev libpng-dev libjpeg62-turbo-dev libbenchmark-dev
  libcpp-httplib-dev zlib1g-dev libsqlite3-dev libpq-dev libssl-dev
  libsdl2-dev libsdl2-ttf-dev libharfbuzz-dev libicu-dev libfontconfig1-dev
  fonts-khmeros fonts-font-awesome
)
# The tests also need GoogleTest, the English word data the dictionary tool reads (also needed
# to rebuild the dictionary), a PostgreSQL server's programs (the tests make a cluster of their
# own: no system cluster is created, see velunor_prepare_postgresql), check the formatting of
# the sources, build once more with clang (its sanitizer runtimes come in libclang-rt-14-dev),
# drive headless Chromium over the DevTools protocol from Debian's python3 (and shape the page's
# Khmer with HarfBuzz from it: python3-gi, gir1.2-harfbuzz-0.0), and check the Debian package:
# test.sh adds these, and the web build's packages.
VELUNOR_TEST_PACKAGES=(
  libgtest-dev wordnet-base wordnet-sense-index scowl pocketsphinx-en-us postgresql
  clang-format clang libclang-rt-14-dev chromium python3-websockets python3-gi gir1.2-harfbuzz-0.0
  lintian appstream desktop-file-utils
)
# scripts/fuzz.sh builds the libFuzzer programs with the same clang.
VELUNOR_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# scripts/web-build.sh builds the WebAssembly version with emscripten (binaryen comes with it),
# whose optimiser needs node-acorn; the header-only libraries compile as they are. brotli
# precompresses the site beside gzip.
VELUNOR_WEB_PACKAGES=(emscripten node-acorn cmake ninja-build nlohmann-json3-dev libstb-dev brotli)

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
  local first=""
  case " $1 " in
    *" postgresql "*)
      first="mkdir -p /etc/postgresql-common/createcluster.d && echo 'create_main_cluster = false' >/etc/postgresql-common/createcluster.d/velunor-no-main-cluster.conf && "
      ;;
  esac
  echo "Run this line as root, then run ${0##*/} again:" >&2
  echo "  ${first}apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $1" >&2
}

# The PostgreSQL packages create and start a cluster on port 5432 (at every boot) unless told
# not to; the tests only need the programs. postgresql-common reads createcluster.d/ after its
# createcluster.conf, so a file there says it without touching the packaged configuration.
velunor_prepare_postgresql() {
  local conf=/etc/postgresql-common/createcluster.d/velunor-no-main-cluster.conf
  [ -f "$conf" ] && return 0
  "$@" mkdir -p "${conf%/*}" &&
    echo "create_main_cluster = false" | "$@" tee "$conf" >/dev/null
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
  case " $missing " in
    *" postgresql "*) velunor_prepare_postgresql "${as_root[@]}" ;;
  esac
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
  # A build folder remembers where its sources were: after the clone moved it cannot build.
  if [ -f "$dir/CMakeCache.txt" ] &&
     ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$VELUNOR_ROOT" "$dir/CMakeCache.txt"; then
    echo "The sources moved since $dir was configured: configuring it anew" >&2
    rm -rf "$dir"
  fi
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$VELUNOR_ROOT" -B "$dir" -G Ninja "$@" >&2
  fi
  cmake --build "$dir" >&2
}
