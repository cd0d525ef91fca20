#!/usr/bin/env bash
# Builds the Debian packages velunor and velunor-server (CPack's DEB generator) into
# build/package/, from a release build installed under /usr, and lists what each holds.
# scripts/package-deb.sh [--lintian] also runs lintian on them.
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$VELUNOR_ROOT/scripts/setup.sh"
VELUNOR_PACKAGES+=(dpkg-dev file)  # dpkg-shlibdeps computes Depends; file finds what to strip
velunor_install_packages
dir="$VELUNOR_ROOT/build/package"
# Debian's hardening flags (stack protector, fortified calls, read-only relocations, bind now).
velunor_build "$dir" -DCMAKE_BUILD_TYPE=Release -DVELUNOR_TESTS=OFF -DVELUNOR_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  "-DCMAKE_CXX_FLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"
(cd "$dir" && rm -f ./*.deb && cpack -G DEB >&2)
for deb in "$dir"/*.deb; do
  echo "$deb"
  dpkg-deb --field "$deb" Package Version Depends | sed 's/^/  /'
done
if [ "${1:-}" = "--lintian" ]; then
  lintian --info --display-info "$dir"/*.deb || true
fi
