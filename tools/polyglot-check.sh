#!/bin/sh
# Checks Vexlor's Polyglot book reader against an independent one: Debian's
# polyglot dumps every line of a book for each side, with the share of each
# book move, and bench_polyglot_lines replays those lines and compares, for
# every position the dumps give shares for, the moves and shares Vexlor
# reads from the same book. It also prints how long the book takes to load.
#
#   tools/polyglot-check.sh path/to/bench_polyglot_lines [book.bin]
#
# The book defaults to Debian's gnuchess-book. Exits 0 when Vexlor agrees
# with the dumps, 1 when it does not, 2 on a usage or tool error, and 77
# (skipped) when polyglot or the book is not installed (see
# tools/install-deps.sh). VEXLOR_EMULATOR (words, optional) runs the probe of
# a cross build: wine or qemu-aarch64-static.
probe="$1"
book="${2:-/usr/share/games/gnuchess/book.bin}"
if [ -z "$probe" ] || [ ! -x "$probe" ]; then
  echo "usage: $0 path/to/bench_polyglot_lines [book.bin] (probe not found: '$probe')" >&2
  exit 2
fi

# polyglot lives in /usr/games on Debian.
PATH="$PATH:/usr/games"
if ! command -v polyglot >/dev/null 2>&1; then
  echo "polyglot-check: skipped, polyglot is not installed (apt-get install polyglot)"
  exit 77
fi
if [ ! -r "$book" ]; then
  echo "polyglot-check: skipped, no book at $book (apt-get install gnuchess-book)"
  exit 77
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/polyglot-check.XXXXXX")" || exit 2
trap 'rm -rf "$work"' EXIT INT TERM

for colour in white black; do
  if ! polyglot dump-book -bin "$book" -color "$colour" -out "$work/$colour.txt" >"$work/polyglot-$colour.log" 2>&1 ||
     [ ! -s "$work/$colour.txt" ]; then
    echo "polyglot-check: polyglot could not dump the $colour lines of $book:" >&2
    cat "$work/polyglot-$colour.log" >&2
    exit 2
  fi
done

# shellcheck disable=SC2086 # the emulator's words are split on purpose
${VEXLOR_EMULATOR:-} "$probe" "$book" "$work/white.txt" "$work/black.txt"
status=$?
case $status in
  0) echo "polyglot-check: Vexlor reads $book as polyglot does" ;;
  1) echo "polyglot-check: FAILED, Vexlor's book moves or shares differ from polyglot's dump (lines above)" >&2 ;;
  *) echo "polyglot-check: FAILED, the probe could not replay the dumps (exit $status)" >&2; status=2 ;;
esac
exit $status
