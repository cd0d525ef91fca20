#!/usr/bin/env bash
# Makes the README's screenshots (docs/screenshots/*.png) from the game itself: builds the game
# like play.sh does, then lets the bot play through the screens in an offscreen window. No
# display is needed; the pictures are the same on every run. With a web build in build/web/, the
# phone's picture of the page too.
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$VELUNOR_ROOT/scripts/setup.sh"
velunor_install_packages
velunor_build "$VELUNOR_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DVELUNOR_TESTS=OFF >&2
"$VELUNOR_ROOT/build/release/app/velunor-screenshots" "$VELUNOR_ROOT/docs/screenshots"
# The phone's picture: the web build's page in headless Chromium (scripts/web-build.sh makes the
# site; without one the window's pictures are all that is made).
if [ -f "$VELUNOR_ROOT/build/web/site/index.html" ]; then
  "$VELUNOR_ROOT/scripts/web-phone-picture.py" --server "$VELUNOR_ROOT/build/release/server/velunor-server" \
    "$VELUNOR_ROOT/docs/screenshots/phone-khmer-round.png"
fi
