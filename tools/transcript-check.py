#!/usr/bin/env python3
"""Checks that two Vexlor binaries say exactly the same things over UCI and
XBoard, for changes that must not alter the engine's behaviour (moving code
around, reorganising the sources, build changes).

Each binary plays short self-play games through each protocol: UCI games from
the start position, a FEN (MultiPV 2, node limit) and a Chess960 start, ponder
with ponderhit and stop, an infinite search, the test commands; XBoard games of
two engine processes (one pondering) and of one engine with Chess960, undo,
remove, force, analysis and rejected input. Searches are limited by depth or
nodes and nothing is sent to an engine before its answer is in, so the
dialogue is the same on every run; the clock fields (UCI time and nps, XBoard
thinking time, perft timings) are masked. Searches must stay well under two
seconds, as longer ones add currmove lines.

Usage: tools/transcript-check.py OLD_BINARY NEW_BINARY
         compares the dialogues per protocol; exit status 1 on a difference
       tools/transcript-check.py --record BINARY OUTDIR
         writes the dialogues to OUTDIR/uci.txt and OUTDIR/xboard.txt
"""
import difflib
import os
import queue
import re
import subprocess
import sys
import tempfile
import threading

TIMEOUT = 30.0
MASKS = [(re.compile(r"\b(time|nps) \d+"), r"\1 *"),            # UCI info lines
         (re.compile(r"^(\d+ -?\d+ )\d+( \d+)"), r"\1*\2"),      # XBoard thinking lines
         (re.compile(r"^(Time|Speed) ?([=:]) .*"), r"\1 \2 *")]  # perft and divide
OPENING = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"
CHESS960 = "nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w KQkq - 0 1"
CHESS960_SHREDDER = "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1"
MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"


class Stuck(Exception):
    """An engine ended or did not answer: the rest of that script is skipped."""


class Engine:
    """One engine process. `log` gets the masked dialogue in the order the
    script sends and reads it, which is the same on every run."""

    def __init__(self, binary, workdir, log, tag=""):
        self.log, self.tag = log, tag
        self.proc = subprocess.Popen([binary], cwd=workdir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines, self.ended = queue.Queue(), False
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, *lines, until=None):
        """Sends the lines; with `until`, returns the first answer line that
        begins with it."""
        try:
            for line in lines:
                self.log.append(f"{self.tag}> {line}")
                self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
        except BrokenPipeError:
            self.log.append(f"{self.tag}!! engine ended")
            raise Stuck()
        return self.expect(until) if until else None

    def next(self, timeout=TIMEOUT):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            return None
        if line is None:
            self.ended = True
            self.log.append(f"{self.tag}!! engine ended")
            raise Stuck()
        for pattern, replacement in MASKS:
            line = pattern.sub(replacement, line)
        self.log.append(f"{self.tag}< {line}")
        return line

    def expect(self, prefix, timeout=TIMEOUT):
        while True:
            line = self.next(timeout)
            if line is None:
                self.log.append(f"{self.tag}!! no answer")
                raise Stuck()
            if line.startswith(prefix):
                return line

    def close(self):
        try:
            self.send("quit")
        except Stuck:
            pass
        try:
            code = self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = "killed"
        while not self.ended and self.lines.get() is not None:  # lines after the last awaited one
            pass
        self.log.append(f"{self.tag}# exit {code}")


def uci_game(e, start, go, plies):
    """Plays from `start`; returns (position command, bestmove words) per ply."""
    e.send("ucinewgame", "isready", until="readyok")
    moves, answers = [], []
    for _ in range(plies):
        position = f"position {start}" + (" moves " + " ".join(moves) if moves else "")
        best = e.send(position, go, until="bestmove").split()
        if best[1] in ("0000", "(none)"):
            break
        moves.append(best[1])
        answers.append((position, best))
    return answers


def uci_session(e):
    e.send("uci", until="uciok")
    e.send("setoption name Hash value 16", "setoption name Ponder value true", "isready", until="readyok")
    answers = uci_game(e, "startpos", "go depth 7", 30)
    # Ponder on the reply the engine expected; ponderhit (then stop) is sent
    # once the ponder search has finished, and releases its move.
    for position, best in [a for a in answers[10:] if len(a[1]) == 4][:1]:
        for answer in ("ponderhit", "stop"):
            e.send("ucinewgame", f"{position} {best[1]} {best[3]}", "go ponder depth 7", until="info depth 7 ")
            e.send(answer, until="bestmove")
    e.send("setoption name Ponder value false", "setoption name MultiPV value 2")
    uci_game(e, f"fen {OPENING}", "go nodes 20000", 24)
    e.send("setoption name MultiPV value 1", "setoption name UCI_Chess960 value true")
    uci_game(e, f"fen {CHESS960}", "go depth 6", 30)
    e.send("setoption name UCI_Chess960 value false")
    # An infinite search that runs out of iterations waits for stop.
    e.send(f"position fen {MATE_IN_ONE}", "go infinite", until="info depth 127 ")
    e.send("stop", until="bestmove")
    e.send(f"position fen {OPENING}", "go depth 5 searchmoves d2d3 b1c3", until="bestmove")
    e.send("eval", "printFEN", "printHashKey", "perft 3", "divide 2", "position startpos moves e2e4 e2e4",
           "position fen nonsense", "isready", until="readyok")


def xboard_start(e, depth, *extra):
    e.send("xboard", "protover 2", until="feature done=")
    e.send("new", "level 40 5 0", f"sd {depth}", "post", *extra, "ping 1", until="pong 1")


def xboard_move(e, depth, command, pondering=False):
    """Sends the clocks and a move (or go); returns the answer. A pondering
    engine's search on its hint is awaited, so the next move finds it over."""
    move = e.send("time 30000", "otim 30000", command, until="move ").split()[1]
    hint = e.next(timeout=1.0) if pondering else None
    if hint is not None and hint.startswith("Hint:"):
        e.expect(f"{depth} ", timeout=10.0)
    return move


def xboard_players(white, black):
    xboard_start(white, 6, "hard")
    xboard_start(black, 5)
    move = xboard_move(white, 6, "go", True)
    for ply in range(30):
        move = xboard_move(black, 5, move) if ply % 2 == 0 else xboard_move(white, 6, move, True)


def xboard_session(e):
    xboard_start(e, 5, "variant fischerandom", f"setboard {CHESS960_SHREDDER}")
    for _ in range(20):
        e.send("go", until="move ")
    e.send("undo", "remove", "printFEN", "nopost", "go", until="move ")
    e.send("post", "new", "sd 5", "force", "e2e4", "e7e5", "e2e5", "go", until="move ")
    e.send(f"setboard {MATE_IN_ONE}", "analyze", until="127 ")
    e.send("exit", "setboard nonsense", "eval", "printFEN", "perft 3", "ping 2", until="pong 2")


def run(script, binary, workdir, log, tags=("",)):
    """Runs `script` with one engine per tag; a stall ends the script only."""
    engines = [Engine(binary, workdir, log, tag) for tag in tags]
    try:
        script(*engines)
    except Stuck:
        pass
    finally:
        for e in engines:
            e.close()


def record(binary):
    """Runs both protocols in a scratch directory; returns {protocol: lines}."""
    transcripts = {"uci": [], "xboard": []}
    with tempfile.TemporaryDirectory(prefix="vexlor-transcript-") as workdir:
        run(uci_session, binary, workdir, transcripts["uci"])
        run(xboard_players, binary, workdir, transcripts["xboard"], ("W", "B"))
        run(xboard_session, binary, workdir, transcripts["xboard"])
    return transcripts


def main(argv):
    if len(argv) == 4 and argv[1] == "--record":
        os.makedirs(argv[3], exist_ok=True)
        for name, lines in record(os.path.abspath(argv[2])).items():
            with open(os.path.join(argv[3], f"{name}.txt"), "w") as out:
                out.write("\n".join(lines) + "\n")
            print(f"{name}: {len(lines)} lines written")
        return 0
    if len(argv) != 3:
        print("usage: " + __doc__.split("Usage: ")[1], file=sys.stderr)
        return 2
    old, new = (record(os.path.abspath(binary)) for binary in argv[1:])
    status = 0
    for name in old:
        if old[name] == new[name]:
            print(f"{name}: {len(old[name])} lines compared, OK")
            continue
        status = 1
        print(f"{name}: DIFFERENT ({len(old[name])} lines old, {len(new[name])} new); first differences:")
        for line in list(difflib.unified_diff(old[name], new[name], "old", "new", n=2, lineterm=""))[:40]:
            print("    " + line)
    if any("!! " in line or "currmove" in line for t in (old, new) for lines in t.values() for line in lines):
        print("note: an engine stalled or a search ran long (see the '!!' or currmove lines)")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
