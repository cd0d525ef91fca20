#!/usr/bin/env bash
# staged_install.sh BUILD_DIR: installs the build into a scratch folder the way a package does
# (DESTDIR, prefix /usr), checks what went where and that the menu entry and AppStream data are
# valid, and plays the installed game headless with its resources found relative to itself
# (the configured resource folder, the source tree and the environment are kept out of it).
set -euo pipefail
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velunor-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "staged_install: $*" >&2; exit 1; }

DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
prefix="$scratch/stage/usr"
for f in games/velunor bin/velunor-tools bin/velunor-progress bin/velunor-server \
  share/games/velunor/level-data.json share/games/velunor/DataEn/WordList.json \
  share/applications/org.velunor.Velunor.desktop share/metainfo/org.velunor.Velunor.metainfo.xml \
  share/icons/hicolor/48x48/apps/velunor.png share/icons/hicolor/256x256/apps/velunor.png \
  share/man/man6/velunor.6.gz share/man/man1/velunor-server.1.gz share/man/man1/velunor-tools.1.gz \
  share/man/man1/velunor-progress.1.gz lib/systemd/system/velunor-server.service \
  share/doc/velunor/copyright share/doc/velunor-server/copyright; do
  [ -e "$prefix/$f" ] || fail "not installed: /usr/$f"
done
[ ! -e "$prefix/share/games/velunor/README.md" ] || fail "the resources' README is installed"

desktop-file-validate "$prefix/share/applications/org.velunor.Velunor.desktop" ||
  fail "desktop-file-validate refused the menu entry"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.velunor.Velunor.metainfo.xml" ||
  fail "appstreamcli refused the metainfo"
man -l "$prefix/share/man/man6/velunor.6.gz" >/dev/null 2>"$scratch/man.log" && [ ! -s "$scratch/man.log" ] ||
  { cat "$scratch/man.log" >&2; fail "the manual page has faults"; }

# Moved somewhere else than it was installed for: the resources beside it are the ones used.
mv "$scratch/stage/usr" "$scratch/moved"
prefix="$scratch/moved"
for program in games/velunor bin/velunor-tools bin/velunor-progress bin/velunor-server; do
  name=${program##*/}
  out=$("$prefix/$program" --version) || fail "$name --version exits $?"
  [[ $out =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$name --version printed: $out"
done
env -u VELUNOR_RESOURCE_DIR -u VELUNOR_DATA_DIR HOME="$scratch/home" \
  "$prefix/games/velunor" --headless --autoplay 1 --lang en --network off --verbose \
  >"$scratch/play.out" 2>"$scratch/play.err" || { cat "$scratch/play.err" >&2; fail "the game exits $?"; }
grep -q "resources in $prefix/games/../share/games/velunor" "$scratch/play.err" ||
  { cat "$scratch/play.err" >&2; fail "the game did not use the resources beside it"; }
grep -q "^Stage 1" "$scratch/play.out" || grep -qi "stage" "$scratch/play.out" ||
  { cat "$scratch/play.out" >&2; fail "no stage was played"; }
echo "installed, moved and played from $prefix"
