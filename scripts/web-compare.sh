#!/usr/bin/env bash
# Plays one bot run with the desktop build and one with the web build, each on a fresh data
# folder, and fails when their accounts (standard output and exit code) differ. The web build
# runs under node, or with --page in headless Chromium, its page's console being the account
# (scripts/web-console.py; the options become the page's query).
#   scripts/web-compare.sh build/release/app/velunor build/web/velunor.js --headless --autoplay 2
#   scripts/web-compare.sh --page build/release/app/velunor build/web/velunor.js --headless --autoplay 2
# Exit code 77 (a skip, for ctest) when the desktop build or, for --page, Chromium is not there.
set -uo pipefail
page=""
if [ "${1:-}" = "--page" ]; then
  page=1
  shift
fi
if [ $# -lt 2 ]; then
  echo "usage: web-compare.sh [--page] DESKTOP_VELUNOR WEB_VELUNOR_JS ARGUMENTS..." >&2
  exit 2
fi
native=$1 web=$2
shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ ! -x "$native" ]; then
  echo "web-compare.sh: no desktop build at $native to compare with (skipped)" >&2
  exit 77
fi
if [ -n "$page" ] && { ! command -v chromium >/dev/null || ! /usr/bin/python3 -c 'import websockets' 2>/dev/null; }; then
  echo "web-compare.sh: --page needs chromium and python3-websockets (skipped)" >&2
  exit 77
fi

# --name value pairs as the page's name=value (the page adds --headless itself).
query() {
  local args=("$@") i
  for ((i = 0; i < ${#args[@]}; i++)); do
    local a=${args[$i]}
    [ "$a" = "--headless" ] && continue
    if [ $((i + 1)) -lt ${#args[@]} ] && [ "${args[$((i + 1))]#--}" = "${args[$((i + 1))]}" ]; then
      echo "${a#--}=${args[$((i + 1))]}"
      i=$((i + 1))
    else
      echo "${a#--}="
    fi
  done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native" "$@" --data-dir "$work/data" >"$work/desktop.txt" 2>"$work/desktop.err"
echo "exit $?" >>"$work/desktop.txt"
# The web build keeps its data folder in memory: every run starts with a fresh one.
if [ -n "$page" ]; then
  mapfile -t pairs < <(query "$@")
  "$here/web-console.py" --build "$(dirname "$web")" "${pairs[@]}" >"$work/page.txt" 2>"$work/web.err"
  status=$?
  # The page's last line says how the run ended.
  sed '$d' "$work/page.txt" >"$work/web.txt"
  echo "exit $status" >>"$work/web.txt"
else
  node "$web" "$@" >"$work/web.txt" 2>"$work/web.err"
  echo "exit $?" >>"$work/web.txt"
fi
if ! diff -u --label desktop "$work/desktop.txt" --label web "$work/web.txt"; then
  echo "web-compare.sh: the accounts of $* differ" >&2
  cat "$work/web.err" >&2
  exit 1
fi
echo "same account ($(($(wc -l <"$work/web.txt") - 1)) lines, $(tail -n 1 "$work/web.txt")): $*"
