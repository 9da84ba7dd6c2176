#!/bin/sh
# Checks that the source folders include each other one way only:
#   base -> log -> board -> eval, book -> search -> modes -> protocol -> main
# A folder may include its own headers and those of folders below it; eval
# and book stand side by side and include neither each other nor anything
# above board. Prints every include that points the wrong way and exits 1
# when there is one.
cd "$(dirname "$0")/../src" || exit 2
rank() {
  case "$1" in
    base) echo 0 ;; log) echo 1 ;; board) echo 2 ;; eval | book) echo 3 ;;
    search) echo 4 ;; modes) echo 5 ;; protocol) echo 6 ;; main) echo 7 ;;
    *) echo 99 ;;
  esac
}
status=0
for file in */*.h */*.cpp; do
  from=${file%%/*}
  fromRank=$(rank "$from")
  for to in $(sed -n 's|^#include "\([a-z]*\)/.*"|\1|p' "$file" | sort -u); do
    [ "$to" = "$from" ] && continue
    toRank=$(rank "$to")
    if [ "$toRank" -ge "$fromRank" ]; then
      echo "$file includes $to/: $from may only include folders below it"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
