#!/bin/sh
# Checks that every C++ source of the tree (src, tests, bench, tools) is laid
# out as .clang-format says. Lists the files clang-format would change and
# exits nonzero if there is any. With --fix it formats those files in place
# instead (and exits 0).
# Usage: tools/check-format.sh [--fix] [tree]   (default: this checkout)
# CLANG_FORMAT=<program> chooses the formatter. When clang-format is missing
# and cannot be installed the check is skipped with a message (status 0):
# a machine without the tool should not fail the whole test run.
set -e
fix=0
[ "${1:-}" = --fix ] && { fix=1; shift; }
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)

# Generated tables: laid out by their generator, and reflowing them would only
# make them harder to compare with its output.
skip="src/eval/kpk_table.cpp"

cf=${CLANG_FORMAT:-clang-format}
if ! command -v "$cf" >/dev/null 2>&1 && [ -z "${CLANG_FORMAT:-}" ]; then
  "$(dirname "$0")/install-deps.sh" clang-format || true
fi
if ! command -v "$cf" >/dev/null 2>&1; then
  echo "check-format: $cf not found and could not be installed; format check skipped"
  exit 0
fi
if [ ! -f "$root/.clang-format" ]; then
  echo "check-format: no .clang-format in $root"
  exit 1
fi
# Other major versions lay some constructs out differently; the tree is
# formatted with Debian's clang-format 14.
version=$("$cf" --version | sed -n 's/.*version \([0-9][0-9]*\).*/\1/p')
[ "$version" = 14 ] || echo "check-format: note: $cf is version ${version:-unknown}, the tree is formatted with 14"

cd "$root"
files=$(mktemp)
unformatted=$(mktemp)
trap 'rm -f "$files" "$unformatted"' EXIT
find src tests bench tools -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | LC_ALL=C sort |
  while read -r file; do
    case " $skip " in *" $file "*) ;; *) echo "$file" ;; esac
  done >"$files"
while read -r file; do
  "$cf" --style=file "$file" | cmp -s - "$file" || echo "$file"
done <"$files" >"$unformatted"

if [ -s "$unformatted" ] && [ $fix = 1 ]; then
  echo "check-format: formatting $(wc -l <"$unformatted") of $(wc -l <"$files") files:"
  sed 's/^/  /' "$unformatted"
  while read -r file; do "$cf" -i --style=file "$file"; done <"$unformatted"
  exit 0
fi
if [ -s "$unformatted" ]; then
  echo "check-format: $(wc -l <"$unformatted") of $(wc -l <"$files") files are not formatted:"
  sed 's/^/  /' "$unformatted"
  echo "format them with: tools/check-format.sh --fix"
  exit 1
fi
echo "check-format: all $(wc -l <"$files") files formatted (not checked: $skip)"
