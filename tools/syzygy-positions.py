#!/usr/bin/env python3
"""Random legal positions for a material signature, classified by Debian's
fathom (/usr/games/fathom) from the side to move: win, cursed (cursed win),
draw, blessed (blessed loss) or loss.

The first side of the signature (KR in KRvKB) is white or black at random
(--strong), either side moves (--stm); kings are not adjacent, no pawn stands
on the first or last rank, the side not to move is not in check, the side to
move has a legal move, and there is no castling and no en passant. The
halfmove clock is 0 unless --clock says otherwise: a number, or "random"
(0..99), which turns table wins whose distance to zeroing no longer fits in
the fifty-move rule into cursed wins.

Usage: tools/syzygy-positions.py SIGNATURE [-n 10] [--seed S] [--tb DIR]
           [--result win,cursed,...] [--strong white|black|any]
           [--stm w|b|any] [--clock N|random] [--epd] [--max-tries N]
Output: one line per position, "FEN<TAB>result<TAB>dtz" (fathom's DTZ), or
with --epd an EPD line (the FEN's four first fields) with c0 "result" and
hmvc opcodes, for cutechess-cli's -openings format=epd. Exit status 1 when
fewer positions of the requested results were found than asked for.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tbchess  # noqa: E402

DEFAULT_TB = "/work/shared/data/syzygy"


def clock_arg(text):
    if text == "random":
        return lambda rng: rng.randrange(100)
    return int(text)


def generate(sig, count, fathom, rng, results=None, strong="any", stm="any", clock=0,
             max_tries=None):
    """Up to count (board, result, dtz) triples whose result is in results
    (all results when None); stops after max_tries candidates."""
    found = []
    tries = 0
    limit = max_tries if max_tries is not None else max(1000, 200 * count)
    while len(found) < count and tries < limit:
        tries += 1
        board = tbchess.random_position(sig, rng, strong=strong, stm=stm, clock=clock)
        result, dtz = fathom.probe(board.fen())
        if results is None or result in results:
            found.append((board, result, dtz))
    return found


def epd_line(board, result):
    fields = board.fen().split()
    return '%s c0 "%s"; hmvc %s;' % (" ".join(fields[:4]), result, fields[4])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("signature")
    ap.add_argument("-n", type=int, default=10, help="number of positions (10)")
    ap.add_argument("--seed", default="1")
    ap.add_argument("--tb", default=DEFAULT_TB, help="table folder (%s)" % DEFAULT_TB)
    ap.add_argument("--result", help="comma-separated results to keep: "
                    + ",".join(tbchess.RESULTS))
    ap.add_argument("--strong", choices=["white", "black", "any"], default="any",
                    help="colour of the signature's first side (any)")
    ap.add_argument("--stm", choices=["w", "b", "any"], default="any")
    ap.add_argument("--clock", type=clock_arg, default=0, help="halfmove clock: N or random")
    ap.add_argument("--epd", action="store_true")
    ap.add_argument("--max-tries", type=int)
    args = ap.parse_args()

    results = None
    if args.result:
        results = set(args.result.split(","))
        bad = results - set(tbchess.RESULTS)
        if bad:
            ap.error("unknown result(s): " + ",".join(sorted(bad)))
    try:
        tbchess.parse_signature(args.signature)
    except ValueError as e:
        ap.error(str(e))
    rng = tbchess.rng_for(args.seed, args.signature)
    fathom = tbchess.Fathom(args.tb)
    found = generate(args.signature, args.n, fathom, rng, results, args.strong, args.stm,
                     args.clock, args.max_tries)
    for board, result, dtz in found:
        if args.epd:
            print(epd_line(board, result))
        else:
            print("%s\t%s\t%s" % (board.fen(), result, dtz))
    if len(found) < args.n:
        print("syzygy-positions: only %d of %d positions found" % (len(found), args.n),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
