#!/usr/bin/env bash
# Builds the game (optimised) when something changed, then runs it with the given options.
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$VELUNOR_ROOT/scripts/setup.sh"
velunor_install_packages
velunor_build "$VELUNOR_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DVELUNOR_TESTS=OFF
exec "$VELUNOR_ROOT/build/release/app/velunor" "$@"
