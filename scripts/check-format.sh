#!/usr/bin/env bash
# Checks that every C, C++ and Java source in the repository is as clang-format (.clang-format in
# the root) writes it. With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' '*.java')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/nsvc-format.log; then
  grep -m 20 'error:' /tmp/nsvc-format.log >&2 || true
  echo "format: sources differ from .clang-format's style; run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "format: ${#files[@]} sources as .clang-format writes them"
