#!/usr/bin/env bash
# Plays one bot run with the desktop build and one with the web build under node, each on a
# fresh data folder, and fails when their accounts (standard output and exit code) differ.
#   scripts/web-compare.sh build/release/app/velunor build/web/velunor.js --headless --autoplay 2
# Exit code 77 (a skip, for ctest) when the desktop build is not there.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: web-compare.sh DESKTOP_VELUNOR WEB_VELUNOR_JS ARGUMENTS..." >&2
  exit 2
fi
native=$1 web=$2
shift 2
if [ ! -x "$native" ]; then
  echo "web-compare.sh: no desktop build at $native to compare with (skipped)" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native" "$@" --data-dir "$work/data" >"$work/desktop.txt" 2>"$work/desktop.err"
echo "exit $?" >>"$work/desktop.txt"
# The web build keeps its data folder in memory: every run starts with a fresh one.
node "$web" "$@" >"$work/web.txt" 2>"$work/web.err"
echo "exit $?" >>"$work/web.txt"
if ! diff -u --label desktop "$work/desktop.txt" --label web "$work/web.txt"; then
  echo "web-compare.sh: the accounts of $* differ" >&2
  cat "$work/web.err" >&2
  exit 1
fi
echo "same account ($(($(wc -l <"$work/web.txt") - 1)) lines, $(tail -n 1 "$work/web.txt")): $*"
