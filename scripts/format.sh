#!/usr/bin/env bash
# Lays out every C++ file of the project as .clang-format says. `--check` changes nothing and fails,
# naming the files, when any file differs from that layout (CI runs it).
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "format: clang-format is not installed (Debian: clang-format)" >&2; exit 2; }
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "$check" = 0 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
differ=()
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then differ+=("$f"); fi
done
if [ "${#differ[@]}" -gt 0 ]; then
  printf 'format: %s differs from .clang-format (scripts/format.sh lays it out)\n' "${differ[@]}" >&2
  exit 1
fi
