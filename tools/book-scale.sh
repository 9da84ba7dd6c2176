#!/bin/bash
# Opening-book scaling: how long the engine takes to build a book from a
# large PGN collection and to load that book, and how much memory each
# needs (peak resident set from /usr/bin/time -v). With a second engine
# (an older build, say) both are measured on the same collection and their
# books are compared byte for byte.
#
# Usage: tools/book-scale.sh <collection.pgn> [depth] [count] [vexlor] [other-vexlor]
#   defaults: depth 32, count 1, vexlor build/default/vexlor
#
# A collection can be made with the book benchmark, which keeps the games it
# generates when given a fifth argument:
#   build/default/bench_book book/games.pgn 1000000 32 1 /tmp/games-1m.pgn
#
# The load is measured through the UCI "Book File" option; a load of a
# one-position book is measured the same way and its memory subtracted, so
# that the engine's own tables do not count.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { sed -n 2,18p "$0" >&2; exit 1; }
pgn=$(realpath "$1")
depth=${2:-32}
count=${3:-1}
engines=("$(realpath "${4:-build/default/vexlor}")")
[ $# -ge 5 ] && engines+=("$(realpath "$5")")
[ -x /usr/bin/time ] || { echo "book-scale: /usr/bin/time is needed" >&2; exit 1; }
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT

# Runs a command under /usr/bin/time; prints "seconds peak-kB".
measure() {
    /usr/bin/time -v "$@" > /dev/null 2> "$workdir/time" < "${input:-/dev/null}" || true
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
                /Maximum resident/ { kb = $2 } END { printf "%.2f %d", s, kb }' "$workdir/time"
}

# Loads a book through UCI and quits.
load_book() {  # engine book
    printf 'uci\nsetoption name Book File value %s\nsetoption name OwnBook value true\nisready\nquit\n' "$2" \
        > "$workdir/uci.in"
    (cd "$workdir" && input="$workdir/uci.in" measure "$1")
}

printf '[Event "t"]\n[Result "1-0"]\n\n1. e4 e5 1-0\n' > "$workdir/tiny.pgn"
echo "collection: $pgn ($(du -m "$pgn" | cut -f1) MB), depth $depth, count $count"
for i in "${!engines[@]}"; do
    exe=${engines[$i]}
    book="$workdir/book$i.bin"
    read -r seconds kb <<< "$(cd "$workdir" && measure "$exe" -buildbook "$pgn" "$book" "$depth" "$count")"
    bytes=$(stat -c %s "$book")
    echo "engine $i: $exe"
    printf '  build: %8.2f s  peak %6d MB  book %d MB\n' "$seconds" $((kb / 1024)) $((bytes / 1048576))
    (cd "$workdir" && "$exe" -buildbook "$workdir/tiny.pgn" "$workdir/tiny$i.bin" 2 1 > /dev/null) || true
    read -r _ basekb <<< "$(load_book "$exe" "$workdir/tiny$i.bin")"
    read -r seconds kb <<< "$(load_book "$exe" "$book")"
    printf '  load:  %8.2f s  peak %6d MB (engine with a tiny book: %d MB), book memory %d MB\n' "$seconds" \
        $((kb / 1024)) $((basekb / 1024)) $(((kb - basekb) / 1024))
done
if [ ${#engines[@]} -eq 2 ]; then
    if cmp -s "$workdir/book0.bin" "$workdir/book1.bin"; then echo "books: identical"; else echo "books: DIFFERENT"; fi
fi
