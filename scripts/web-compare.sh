#!/usr/bin/env bash
# Plays one bot run with the desktop build and one with the web build, each on a fresh data
# folder, and fails when their accounts (standard output and exit code) differ. The web build
# runs under node, or with --page in headless Chromium on a phone's screen, the bot playing on
# the page's frames and its console being the account (scripts/web-console.py; the options
# become the page's query). With --files the web build is
# velunor_hostfs.js, which keeps its data folder on node's file system: the two data folders
# must then hold the same files (the developer log aside), and a second run of each on the
# other's folder must again give one account.
#   scripts/web-compare.sh build/release/app/velunor build/web/velunor.js --headless --autoplay 2
#   scripts/web-compare.sh --page build/release/app/velunor build/web/velunor.js --headless --autoplay 2
#   scripts/web-compare.sh --files build/release/app/velunor build/web/velunor_hostfs.js --headless
# Exit code 77 (a skip, for ctest) when the desktop build or, for --page, Chromium is not there;
# 1 instead when VELUNOR_WEB_TESTS_REQUIRED=1 (./test.sh, which installs all of it, sets it).
set -uo pipefail
skip=77
[ "${VELUNOR_WEB_TESTS_REQUIRED:-}" = 1 ] && skip=1
page="" files=""
case "${1:-}" in
  --page) page=1 && shift ;;
  --files) files=1 && shift ;;
esac
if [ $# -lt 2 ]; then
  echo "usage: web-compare.sh [--page | --files] DESKTOP_VELUNOR WEB_VELUNOR_JS ARGUMENTS..." >&2
  exit 2
fi
native=$1 web=$2
shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ ! -x "$native" ]; then
  echo "web-compare.sh: no desktop build at $native to compare with (skipped)" >&2
  exit $skip
fi
if [ -n "$page" ] && { ! command -v chromium >/dev/null || ! /usr/bin/python3 -c 'import websockets' 2>/dev/null; }; then
  echo "web-compare.sh: --page needs chromium and python3-websockets (skipped)" >&2
  exit $skip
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

# Same standard output and exit code, or the difference and the web run's errors.
same_accounts() {
  if ! diff -u --label desktop "$work/desktop.txt" --label web "$work/web.txt"; then
    echo "web-compare.sh: the accounts of $* differ" >&2
    cat "$work/web.err" >&2
    exit 1
  fi
}

if [ -n "$files" ]; then
  resources=$(cd "$here/.." && pwd)/resources
  play() {  # play <desktop|web> <data folder> <account file>
    if [ "$1" = desktop ]; then
      "$native" "${args[@]}" --data-dir "$2" >"$3" 2>>"$work/desktop.err"
    else
      node "$web" "${args[@]}" --data-dir "$2" --resources "$resources" >"$3" 2>>"$work/web.err"
    fi
    echo "exit $?" >>"$3"
  }
  args=("$@")
  play desktop "$work/desktop-data" "$work/desktop.txt"
  play web "$work/web-data" "$work/web.txt"
  same_accounts "$@"
  if ! diff -r -x 'velunor.log*' "$work/desktop-data" "$work/web-data"; then
    echo "web-compare.sh: the data folders after $* differ" >&2
    exit 1
  fi
  # Each goes on from the other's files.
  play desktop "$work/web-data" "$work/desktop.txt"
  play web "$work/desktop-data" "$work/web.txt"
  same_accounts "$@" "(a second run on the other's files)"
  echo "same account and files ($(ls "$work/web-data" | tr '\n' ' ')): $*"
  exit 0
fi
"$native" "$@" --data-dir "$work/data" >"$work/desktop.txt" 2>"$work/desktop.err"
echo "exit $?" >>"$work/desktop.txt"
# The web build keeps its data folder in memory: every run starts with a fresh one.
if [ -n "$page" ]; then
  mapfile -t pairs < <(query "$@")
  "$here/web-console.py" --phone --build "$(dirname "$web")" "${pairs[@]}" >"$work/page.txt" 2>"$work/web.err"
  status=$?
  # The page's last line says how the run ended.
  sed '$d' "$work/page.txt" >"$work/web.txt"
  echo "exit $status" >>"$work/web.txt"
else
  node "$web" "$@" >"$work/web.txt" 2>"$work/web.err"
  echo "exit $?" >>"$work/web.txt"
fi
same_accounts "$@"
echo "same account ($(($(wc -l <"$work/web.txt") - 1)) lines, $(tail -n 1 "$work/web.txt")): $*"
