#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what .clang-format makes of it, naming each file
# and the first lines that differ. Fix a file with: clang-format -i FILE
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Formatting changes between clang-format releases: the tree is kept in clang-format 14's form.
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check-format.sh: clang-format is not installed (Debian's clang-format package)" >&2
  exit 1
fi
cd "$root"
mapfile -d '' files < <(find . \( -path ./build -o -path ./.git \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
# One run over every file: clang-format names each place that differs.
if out=$("$format" --dry-run --Werror "${files[@]}" 2>&1); then
  echo "every C++ file (${#files[@]}) matches .clang-format"
  exit 0
fi
echo "$out" | grep 'error:' | cut -d: -f1 | sed 's#^\./##' | sort -u | sed 's/$/: not formatted/' >&2
echo "$out" | grep -m 5 'error:' | sed 's/^/  /' >&2
echo "run clang-format -i on the files named above" >&2
exit 1
