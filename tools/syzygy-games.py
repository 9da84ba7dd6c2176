#!/usr/bin/env python3
"""Plays tablebase positions out with cutechess-cli: the engine under test
against Debian's stockfish (UCI, one thread, 16 MB hash), concurrency 1.

Modes (--mode, default all three):
  conversion  --games positions that fathom scores as a win for the side to
              move, drawn at random from KQvK, KRvK, KBNvK, KPvK, KRvKB,
              KQvKR and KPvKP (the winning side white or black). The engine
              plays the winning side, once with the tables and once without
              (stockfish keeps them both times). No adjudication: games end
              by mate, stalemate, the fifty-move rule, repetition or
              insufficient material. Reports the engine's wins per run.
  drawn       --games positions that fathom scores as a draw, from KRvKB,
              KQvKQ and KPvKP. The engine, with the tables, plays the side
              that could lose: the bishop's side of KRvKB, alternately
              white and black in the symmetric tables. No adjudication.
              Reports how many it held (draws, and wins if stockfish errs).
  client      --client-games games from random legal 6- and 7-piece
              positions with pawns (KRPPvKRP, KRPvKRP, KQPvKQP, KBPPvKNP,
              KRBPvKRP, KRNPvKRP) that simplify into the tables, the
              colours swapped each game, both engines with SyzygyPath, and
              cutechess-cli's tablebase adjudication (-tb TBDIR -tbpieces
              4). Reports results and terminations: a time forfeit, an
              illegal move, a disconnection or a stall is a fault.

Cutechess-cli plays the first engine as white in every game with -noswap, so
each set of positions is split by the colour the engine plays and the engine
is named first or second accordingly. Positions are made by
tbchess.random_position with a halfmove clock of 0 (seeded, --seed), kept
as EPD files and PGN files (one per run) in --out.

Usage: tools/syzygy-games.py ENGINE_CMD TBDIR [--mode conversion,drawn,client]
           [--games 100] [--client-games 20] [--tc 1+0.1] [--seed S]
           [--out DIR] [--cutechess PATH] [--stockfish PATH]
Exit status 1 when a game of any mode ends by a fault (time forfeit, illegal
move, disconnection, stall), 2 on a usage or setup error.
"""
import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tbchess  # noqa: E402

CONVERSION = ["KQvK", "KRvK", "KBNvK", "KPvK", "KRvKB", "KQvKR", "KPvKP"]
DRAWN = ["KRvKB", "KQvKQ", "KPvKP"]
CLIENT = ["KRPPvKRP", "KRPvKRP", "KQPvKQP", "KBPPvKNP", "KRBPvKRP", "KRNPvKRP"]
FAULTS = ("time forfeit", "illegal move", "disconnect", "stalled", "abandoned",
          "unterminated", "connection stalls")


def pick_positions(sigs, count, want, fathom, rng):
    """count (signature, board) pairs, the signature drawn at random each
    time, whose fathom result for the side to move is want."""
    out = []
    while len(out) < count:
        sig = rng.choice(sigs)
        for _ in range(10000):
            board = tbchess.random_position(sig, rng)
            if fathom.probe(board.fen())[0] == want:
                out.append((sig, board))
                break
        else:
            raise RuntimeError("no %s position found for %s" % (want, sig))
    return out


def write_epd(path, boards):
    with open(path, "w") as f:
        for b in boards:
            f.write(" ".join(b.fen().split()[:4]) + "\n")


def parse_pgn(path):
    """Games of a cutechess-cli PGN file: dicts of the tags, plus 'reason'
    (the comment cutechess gives the result)."""
    games = []
    if not os.path.exists(path):
        return games
    text = open(path).read()
    for chunk in re.split(r"\n(?=\[Event )", text):
        if not chunk.strip():
            continue
        tags = dict(re.findall(r'^\[(\w+) "(.*)"\]$', chunk, re.M))
        body = re.sub(r'^\[.*\]$', "", chunk, flags=re.M)
        comments = re.findall(r"\{([^}]*)\}", body)
        reason = comments[-1].split(",")[-1].strip() if comments else ""
        tags["reason"] = reason
        tags["plies"] = int(tags.get("PlyCount", "0"))
        games.append(tags)
    return games


class Runner:
    def __init__(self, args):
        self.args = args
        self.faults = []

    def engine_arguments(self, which, tables):
        a = self.args
        if which == "test":
            engine_args = ["-engine", "cmd=" + a.engine, "name=" + a.name]
        else:
            engine_args = ["-engine", "cmd=" + a.stockfish, "name=stockfish",
                    "option.Threads=1", "option.Hash=16"]
        if tables:
            engine_args.append("option.SyzygyPath=" + os.path.abspath(a.tbdir))
        return engine_args

    def run(self, label, epd, engine_white, test_tables, rounds, extra=(), swap=False):
        """One cutechess-cli run over the positions of epd; returns the games."""
        a = self.args
        pgn = os.path.join(a.out, label + ".pgn")
        if os.path.exists(pgn):
            os.remove(pgn)
        test = self.engine_arguments("test", test_tables)
        sf = self.engine_arguments("sf", True)
        engines = test + sf if engine_white else sf + test
        cmd = [a.cutechess] + engines + [
            "-each", "proto=uci", "tc=" + a.tc,
            "-openings", "file=" + epd, "format=epd", "order=sequential",
            "-rounds", str(rounds), "-games", "2" if swap else "1",
            "-concurrency", "1", "-pgnout", pgn, "-recover"]
        if not swap:
            cmd.append("-noswap")
        cmd += list(extra)
        log = os.path.join(a.out, label + ".log")
        started = time.time()
        with open(log, "w") as f:
            f.write(" ".join(cmd) + "\n")
            f.flush()
            subprocess.run(cmd, stdout=f, stderr=subprocess.STDOUT, cwd=a.out)
        games = parse_pgn(pgn)
        print("  %s: %d games in %.0f s (%s)" % (label, len(games), time.time() - started, pgn),
              flush=True)
        expected = rounds * (2 if swap else 1)
        if len(games) != expected:
            self.faults.append("%s: %d games of %d were played (see %s)"
                               % (label, len(games), expected, log))
        for g in games:
            term = g.get("Termination", "")
            text = (term + " " + g["reason"]).lower()
            if any(word in text for word in FAULTS):
                self.faults.append("%s: %s vs %s, %s, %s {%s} from %s"
                                   % (label, g.get("White"), g.get("Black"), g.get("Result"),
                                      term, g["reason"], g.get("FEN")))
        return games

    def outcome(self, g):
        """'win', 'draw' or 'loss' for the engine under test in game g."""
        res = g.get("Result")
        if res == "1/2-1/2":
            return "draw"
        if res not in ("1-0", "0-1"):
            return "none"
        white_won = res == "1-0"
        return "win" if white_won == (g.get("White") == self.args.name) else "loss"


def tally(runner, games):
    counts = {"win": 0, "draw": 0, "loss": 0, "none": 0}
    reasons = {}
    for g in games:
        counts[runner.outcome(g)] += 1
        key = g.get("Termination", "") or g["reason"]
        if g.get("Termination"):
            key += ": " + g["reason"]
        reasons[key] = reasons.get(key, 0) + 1
    return counts, reasons


def show(title, counts, reasons):
    print("%s: %d won, %d drawn, %d lost%s" % (
        title, counts["win"], counts["draw"], counts["loss"],
        ", %d without result" % counts["none"] if counts["none"] else ""))
    for key in sorted(reasons):
        print("    %3d  %s" % (reasons[key], key))


def by_signature(runner, games, sig_of):
    """Per signature: engine wins/draws/losses."""
    rows = {}
    for g in games:
        sig = sig_of.get(g.get("FEN", "").split(" ")[0] + " " + g.get("FEN", " ").split(" ")[1])
        row = rows.setdefault(sig, {"win": 0, "draw": 0, "loss": 0, "none": 0})
        row[runner.outcome(g)] += 1
    return "  ".join("%s +%d=%d-%d" % (s, r["win"], r["draw"], r["loss"])
                     for s, r in sorted(rows.items(), key=lambda kv: str(kv[0])))


def conversion(runner, fathom):
    a = runner.args
    rng = tbchess.rng_for(a.seed, "conversion")
    picks = pick_positions(CONVERSION, a.games, "win", fathom, rng)
    sig_of = {" ".join(b.fen().split()[:2]): s for s, b in picks}
    white = [b for _, b in picks if b.white_to_move]
    black = [b for _, b in picks if not b.white_to_move]
    write_epd(os.path.join(a.out, "conversion-w.epd"), white)
    write_epd(os.path.join(a.out, "conversion-b.epd"), black)
    print("conversion: %d won positions (%d white to move, %d black); %s" % (
        len(picks), len(white), len(black),
        ", ".join("%s %d" % (s, sum(1 for p in picks if p[0] == s)) for s in CONVERSION)))
    for tables in (True, False):
        games = []
        tag = "tables" if tables else "notables"
        for colour, boards in (("w", white), ("b", black)):
            if boards:
                games += runner.run("conversion-%s-%s" % (tag, colour),
                                    os.path.join(a.out, "conversion-%s.epd" % colour),
                                    colour == "w", tables, len(boards))
        counts, reasons = tally(runner, games)
        show("conversion, %s %s tables (stockfish with tables)"
             % (a.name, "with" if tables else "without"), counts, reasons)
        print("    per table: " + by_signature(runner, games, sig_of))
        wins_plies = [g["plies"] for g in games if runner.outcome(g) == "win"]
        if wins_plies:
            print("    plies to win: mean %.1f, max %d" % (sum(wins_plies) / len(wins_plies),
                                                        max(wins_plies)))


def drawn(runner, fathom):
    a = runner.args
    rng = tbchess.rng_for(a.seed, "drawn")
    picks = pick_positions(DRAWN, a.games, "draw", fathom, rng)
    sig_of = {" ".join(b.fen().split()[:2]): s for s, b in picks}
    engine_white, engine_black = [], []
    symmetric = 0
    for sig, b in picks:
        first, second = tbchess.parse_signature(sig)
        if first == second:
            (engine_white if symmetric % 2 == 0 else engine_black).append(b)
            symmetric += 1
            continue
        # The side with the smaller material (KB in KRvKB) is the one that can lose.
        weak_is_white = "B" in [p for p in b.board if p.isupper()]
        (engine_white if weak_is_white else engine_black).append(b)
    write_epd(os.path.join(a.out, "drawn-w.epd"), engine_white)
    write_epd(os.path.join(a.out, "drawn-b.epd"), engine_black)
    print("drawn: %d drawn positions (%s plays white in %d, black in %d); %s" % (
        len(picks), a.name, len(engine_white), len(engine_black),
        ", ".join("%s %d" % (s, sum(1 for p in picks if p[0] == s)) for s in DRAWN)))
    games = []
    for colour, boards in (("w", engine_white), ("b", engine_black)):
        if boards:
            games += runner.run("drawn-" + colour, os.path.join(a.out, "drawn-%s.epd" % colour),
                                colour == "w", True, len(boards))
    counts, reasons = tally(runner, games)
    show("drawn, %s with tables on the side that could lose" % a.name, counts, reasons)
    print("    held: %d of %d" % (counts["win"] + counts["draw"], len(games)))
    print("    per table: " + by_signature(runner, games, sig_of))


def client(runner):
    a = runner.args
    rng = tbchess.rng_for(a.seed, "client")
    n = (a.client_games + 1) // 2
    boards = [tbchess.random_position(rng.choice(CLIENT), rng) for _ in range(n)]
    epd = os.path.join(a.out, "client.epd")
    write_epd(epd, boards)
    print("client: %d positions of 6-7 pieces, each played with both colours, "
          "-tb adjudication at 4 pieces" % n)
    extra = ["-tb", os.path.abspath(a.tbdir), "-tbpieces", "4",
             "-draw", "movenumber=60", "movecount=10", "score=5"]
    games = runner.run("client", epd, True, True, n, extra=extra, swap=True)
    counts, reasons = tally(runner, games)
    show("client, both with tables, cutechess-cli -tb adjudication", counts, reasons)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("engine", help="engine under test (a path; cutechess-cli starts it)")
    ap.add_argument("tbdir")
    ap.add_argument("--mode", default="conversion,drawn,client")
    ap.add_argument("--games", type=int, default=100)
    ap.add_argument("--client-games", type=int, default=20)
    ap.add_argument("--tc", default="1+0.1")
    ap.add_argument("--seed", default="1")
    ap.add_argument("--name", default="vexlor", help="the engine's name in the PGN files")
    ap.add_argument("--out", default="syzygy-games")
    ap.add_argument("--cutechess", default="/work/scratch/cutechess/build/cutechess-cli")
    ap.add_argument("--stockfish", default="/usr/games/stockfish")
    args = ap.parse_args()

    modes = args.mode.split(",")
    bad = [m for m in modes if m not in ("conversion", "drawn", "client")]
    if bad:
        ap.error("unknown mode(s): " + ",".join(bad))
    for prog in (args.cutechess, args.stockfish, "/usr/games/fathom"):
        if not os.access(prog, os.X_OK):
            print("syzygy-games: %s not found" % prog, file=sys.stderr)
            return 2
    args.engine = os.path.abspath(args.engine) if os.path.exists(args.engine) else args.engine
    os.makedirs(args.out, exist_ok=True)
    args.out = os.path.abspath(args.out)
    runner = Runner(args)
    fathom = tbchess.Fathom(args.tbdir)
    print("engine %s, tc %s, seed %s, output in %s" % (args.engine, args.tc, args.seed, args.out))
    if "conversion" in modes:
        conversion(runner, fathom)
    if "drawn" in modes:
        drawn(runner, fathom)
    if "client" in modes:
        client(runner)
    if runner.faults:
        print("\n%d fault(s):" % len(runner.faults))
        for f in runner.faults:
            print("  " + f)
        return 1
    print("no fault")
    return 0


if __name__ == "__main__":
    sys.exit(main())
