#!/bin/sh
# Regenerates src/eval/kpk_table.cpp (the KPK bitbase constants).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -O2 -std=c++20 -I"$root/src" "$root/tools/kpkgen.cpp" "$root/src/eval/kpk.cpp" -o "$tmp/kpkgen"
"$tmp/kpkgen" > "$root/src/eval/kpk_table.cpp"
echo "wrote src/eval/kpk_table.cpp"
