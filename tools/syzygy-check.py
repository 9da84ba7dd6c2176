#!/usr/bin/env python3
"""Checks an engine's tablebase play against an independent prober, Debian's
fathom (/usr/games/fathom).

For every table of at most 4 pieces in TBDIR, --per-table random legal
positions (tbchess.random_position: the table's first side white or black,
either side to move) are classified by fathom: win, cursed (cursed win),
draw, blessed (blessed loss) or loss, for the side to move, with the halfmove
clock in force. By default half of the positions have a halfmove clock of 0
and half a random one (1..99), so that table wins whose distance to zeroing
no longer fits in the fifty-move rule become cursed wins (the 3- and 4-piece
tables have hardly any cursed wins of their own); --clock 0 keeps every clock
at 0.

The engine is started once (UCI), given SyzygyPath=TBDIR (and
Syzygy50MoveRule per --rule50), and for each position receives ucinewgame,
"position fen ..." and "go depth D". Its move must be legal and keep the
result: the position after it (its halfmove clock reset by a capture or a
pawn move) is judged by fathom, or here when it is mate, stalemate or bare
kings; from the mover's view that result must be at least the one before the
move (a win stays a win, not a cursed win; a cursed win at least a cursed
win; a draw at least a draw; a blessed loss at least a blessed loss; from a
loss any legal move does). When fathom's value of the root is better than
its value after every move (its DTZ can be a ply short when the zeroing move
is the opponent's capture, which matters at a clock of 99), the best move's
value counts as the root's, and the position is listed as a note, not a
disagreement. With --rule50 off the fifty-move rule is ignored: positions
keep a clock of 0, and cursed wins count as wins and blessed losses as losses.

The score of the last info line with a score is checked too: a win must be a
cp score in the tablebase band (--band LO:HI, absolute centipawns) or a
positive mate score, a loss a cp score in the negated band or a negative mate
score, a draw cp --draw-score (0), a cursed win cp --cursed-score (1) and a
blessed loss its negation. --band defaults to the values read from
--score-header (a score.h defining TablebaseWin* and MateBound constants),
by default this checkout's src/search/score.h. --cursed-score any (or
--draw-score any) accepts any non-mate score of the right sign (or any
non-mate score) for those results.

Usage: tools/syzygy-check.py ENGINE_CMD TBDIR [--per-table 200] [--seed S]
           [--depth 1] [--clock mixed|0] [--rule50 on|off]
           [--band LO:HI | --score-header FILE] [--cursed-score N|any]
           [--draw-score N|any] [--tables KQvK,KRvKB] [--option Name=Value]
Prints per-table counts (positions per result, move and score disagreements)
and totals, then every disagreement with its FEN, fathom's result and DTZ,
the engine's move, fathom's result after it (from the mover's view, with the
FEN after the move) and the engine's score. Exit
status 1 on any disagreement (an engine that dies or stays silent counts as
one: it is restarted and the run goes on), 2 on a usage or setup error.
"""
import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tbchess  # noqa: E402

SCORE = re.compile(r"\bscore (cp|mate) (-?\d+)( lowerbound| upperbound)?")
TBHITS = re.compile(r"\btbhits (\d+)")


def band_from_header(path):
    """(LO, HI) of the tablebase band from a score.h: LO is the smallest
    TablebaseWin* constant, HI the largest one below MateBound (or MateBound - 1)."""
    text = open(path).read()
    consts = {}
    for name, expr in re.findall(r"constexpr\s+int\s+(\w+)\s*=\s*([^;]+);", text):
        consts[name] = expr.strip()

    def value(name, depth=0):
        expr = consts[name]
        if depth > 10:
            raise ValueError("constants nest too deep in " + path)
        for other in sorted(consts, key=len, reverse=True):
            if other in expr and other != name:
                expr = re.sub(r"\b%s\b" % other, str(value(other, depth + 1)), expr)
        if not re.fullmatch(r"[-+*/() \d]+", expr):
            raise ValueError("cannot evaluate %s = %s in %s" % (name, consts[name], path))
        return int(eval(expr))  # digits and arithmetic only, checked above

    tb = [value(n) for n in consts if n.startswith("Tablebase")]
    if not tb or "MateBound" not in consts:
        raise ValueError("no Tablebase* or MateBound constant in " + path)
    mate_bound = value("MateBound")
    below = [v for v in tb if 0 < v < mate_bound]
    return min(below), max(mate_bound - 1, max(below))


class Judge:
    def __init__(self, args):
        self.band = args.band
        self.cursed = args.cursed_score
        self.draw = args.draw_score
        self.rule50 = args.rule50 == "on"

    def fold(self, result):
        """The result as the check counts it (without the fifty-move rule a
        cursed win is a win and a blessed loss a loss)."""
        if not self.rule50:
            return {"cursed": "win", "blessed": "loss"}.get(result, result)
        return result

    def score_fault(self, result, kind, value):
        """None if the reported score fits the result, else why not."""
        if kind is None:
            return "no score"
        if kind == "mate":
            if result == "win" and value > 0 or result == "loss" and value < 0:
                return None
            return "mate score for a %s" % result
        if result in ("win", "loss"):
            if self.band is None:
                return None
            lo, hi = self.band
            v = value if result == "win" else -value
            return None if lo <= v <= hi else "cp %d outside the %s band" % (value, result)
        if result == "draw":
            if self.draw == "any" or value == int(self.draw):
                return None
            return "cp %d for a draw" % value
        sign = 1 if result == "cursed" else -1
        if self.cursed == "any":
            return None if value * sign >= 0 else "cp %d for a %s" % (value, result)
        want = int(self.cursed) * sign
        return None if value == want else "cp %d for a %s (want %d)" % (value, result, want)


def start_engine(args):
    eng = tbchess.Engine(args.engine)
    eng.send("uci")
    lines = eng.wait_for("uciok", timeout=30)
    names = [re.sub(r"^option name (.*?) type .*$", r"\1", ln).lower()
             for ln in lines if ln.startswith("option name ")]
    eng.send("setoption name SyzygyPath value " + os.path.abspath(args.tbdir))
    if "syzygy50moverule" in names:
        eng.send("setoption name Syzygy50MoveRule value "
                 + ("true" if args.rule50 == "on" else "false"))
    for opt in args.option:
        name, _, value = opt.partition("=")
        eng.send("setoption name %s value %s" % (name, value))
    eng.send("isready")
    setup = eng.wait_for("readyok", timeout=60)
    return eng, names, setup


def ask(eng, fen, depth):
    """(bestmove, score kind, score value, bound, tbhits) for one position."""
    eng.send("ucinewgame")
    eng.send("isready")
    eng.wait_for("readyok", timeout=60)
    eng.send("position fen " + fen)
    eng.send("go depth %d" % depth)
    lines = eng.wait_for("bestmove", timeout=120)
    kind = value = bound = None
    tbhits = 0
    for ln in lines:
        if not ln.startswith("info "):
            continue
        m = SCORE.search(ln)
        if m:
            kind, value, bound = m.group(1), int(m.group(2)), (m.group(3) or "").strip()
        t = TBHITS.search(ln)
        if t:
            tbhits = max(tbhits, int(t.group(1)))
    move = lines[-1].split()[1] if len(lines[-1].split()) > 1 else "(none)"
    return move, kind, value, bound, tbhits


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("engine", help="engine command (run through the shell)")
    ap.add_argument("tbdir")
    ap.add_argument("--per-table", type=int, default=200)
    ap.add_argument("--seed", default="1")
    ap.add_argument("--depth", type=int, default=1)
    ap.add_argument("--clock", choices=["mixed", "0"], default="mixed")
    ap.add_argument("--rule50", choices=["on", "off"], default="on")
    ap.add_argument("--band", help="LO:HI, absolute cp of a table win")
    ap.add_argument("--score-header", help="score.h to read the band from")
    ap.add_argument("--cursed-score", default="1")
    ap.add_argument("--draw-score", default="0")
    ap.add_argument("--tables", help="comma-separated signatures (default: all in TBDIR)")
    ap.add_argument("--option", action="append", default=[], help="Name=Value, sent to the engine")
    ap.add_argument("--fathom", default="/usr/games/fathom")
    args = ap.parse_args()

    if not args.band and not args.score_header:
        # By default the band is this checkout's own.
        own = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "search", "score.h")
        if os.path.exists(own):
            args.score_header = own
    if args.band:
        lo, _, hi = args.band.partition(":")
        args.band = (int(lo), int(hi))
    elif args.score_header:
        try:
            args.band = band_from_header(args.score_header)
        except (OSError, ValueError) as e:
            print("syzygy-check: " + str(e), file=sys.stderr)
            return 2
    if not os.path.exists(args.fathom):
        print("syzygy-check: %s not found (Debian package fathom)" % args.fathom, file=sys.stderr)
        return 2
    tables = tbchess.tables_in(args.tbdir)
    if args.tables:
        wanted = args.tables.split(",")
        missing = [t for t in wanted if t not in tables]
        if missing:
            print("syzygy-check: no table %s in %s" % (",".join(missing), args.tbdir),
                  file=sys.stderr)
            return 2
        tables = wanted
    if not tables:
        print("syzygy-check: no 3- or 4-piece table in " + args.tbdir, file=sys.stderr)
        return 2

    judge = Judge(args)
    fathom = tbchess.Fathom(args.tbdir, args.fathom)
    try:
        eng, names, setup = start_engine(args)
    except RuntimeError as e:
        print("syzygy-check: engine did not start: " + str(e), file=sys.stderr)
        return 2
    if "syzygypath" not in names:
        print("syzygy-check: the engine offers no SyzygyPath option", file=sys.stderr)
    for ln in setup:
        if ln.startswith("info string"):
            print("engine: " + ln)
    print("engine: %s\ntables: %s (%d)\npositions per table: %d, seed %s, depth %d, clock %s, "
          "Syzygy50MoveRule %s, win band %s, cursed %s, draw %s"
          % (args.engine, args.tbdir, len(tables), args.per_table, args.seed, args.depth,
             args.clock, args.rule50, "%d..%d" % args.band if args.band else "not checked",
             args.cursed_score, args.draw_score))
    print("%-8s %5s %5s %5s %5s %5s %5s %6s %6s %6s" % (
        "table", "pos", "win", "cursd", "draw", "blssd", "loss", "move!", "score!", "notb"))

    faults = []
    notes = []
    totals = {"pos": 0, "move": 0, "score": 0, "notb": 0}
    totals.update({r: 0 for r in tbchess.RESULTS})
    started = time.time()
    for sig in tables:
        rng = tbchess.rng_for(args.seed, sig)
        row = {"pos": 0, "move": 0, "score": 0, "notb": 0}
        row.update({r: 0 for r in tbchess.RESULTS})
        for i in range(args.per_table):
            clock = 0
            if args.clock == "mixed" and args.rule50 == "on" and i % 2 == 1:
                clock = rng.randrange(1, 100)
            board = tbchess.random_position(sig, rng, clock=clock)
            fen = board.fen()
            result, dtz = fathom.probe(fen)
            result = judge.fold(result)
            row["pos"] += 1
            row[result] += 1
            fault = {"table": sig, "fen": fen, "result": result, "dtz": dtz}
            try:
                move, kind, value, bound, tbhits = ask(eng, fen, args.depth)
            except RuntimeError as e:
                fault.update(kind="engine", why=str(e), move="-", after="-", score="-")
                faults.append(fault)
                row["move"] += 1
                eng.close()
                eng, _, _ = start_engine(args)
                continue
            score = "%s %d%s" % (kind, value, " " + bound if bound else "") if kind else "none"
            fault.update(move=move, score=score)
            if tbhits == 0:
                row["notb"] += 1
            after_board = board.play(move)
            if after_board is None:
                fault.update(kind="move", why="illegal move", after="-")
                faults.append(fault)
                row["move"] += 1
                continue
            after = judge.fold(tbchess.negate(fathom.result(after_board)))
            fault["after"] = "%s (%s)" % (after, after_board.fen())
            if tbchess.RANK[after] < tbchess.RANK[result]:
                # fathom's value of the root can disagree with its values of
                # the positions after every move (its DTZ of a root whose
                # zeroing move is the opponent's capture is one ply short):
                # then the best move's value is the root's.
                best = max((judge.fold(tbchess.negate(fathom.result(board.play(m))))
                            for m in board.legal_moves()), key=tbchess.RANK.get)
                if tbchess.RANK[after] >= tbchess.RANK[best]:
                    notes.append(dict(fault, kind="fathom", why="fathom: %s at the root, but "
                                      "%s after its best move" % (result, best)))
                    result = best
                else:
                    faults.append(dict(fault, kind="move", why="%s -> %s" % (result, after)))
                    row["move"] += 1
            why = judge.score_fault(result, kind, value)
            if why is None and bound:
                why = "score is a %s" % bound
            if why:
                faults.append(dict(fault, kind="score", why=why))
                row["score"] += 1
        print("%-8s %5d %5d %5d %5d %5d %5d %6d %6d %6d" % (
            sig, row["pos"], row["win"], row["cursed"], row["draw"], row["blessed"],
            row["loss"], row["move"], row["score"], row["notb"]), flush=True)
        for k in row:
            totals[k] += row[k]
    eng.close()
    print("%-8s %5d %5d %5d %5d %5d %5d %6d %6d %6d" % (
        "total", totals["pos"], totals["win"], totals["cursed"], totals["draw"],
        totals["blessed"], totals["loss"], totals["move"], totals["score"], totals["notb"]))
    print("columns: positions per fathom result; move! = lost result, illegal move or engine "
          "fault; score! = wrong score; notb = no tbhits reported (not a fault)")
    print("%.0f s, %d fathom probes" % (time.time() - started, len(fathom.cache)))
    if notes:
        print("\n%d position(s) where fathom's root value is not that of its best move "
              "(judged by the best move's value):" % len(notes))
        for f in notes:
            print("%s %s | fathom %s dtz %s | move %s | after it, for the mover: %s | score %s"
                  % (f["table"], f["fen"], f["result"], f["dtz"], f["move"], f["after"],
                     f["score"]))
    if not faults:
        print("agreement: all %d positions" % totals["pos"])
        return 0
    print("\n%d disagreement(s):" % len(faults))
    for f in faults:
        print("%s [%s] %s | fathom %s dtz %s | move %s | after it, for the mover: %s"
              " | score %s | %s" % (f["table"], f["kind"], f["fen"], f["result"], f["dtz"], f["move"],
                 f["after"], f["score"], f["why"]))
    return 1


if __name__ == "__main__":
    sys.exit(main())
