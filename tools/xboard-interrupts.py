#!/usr/bin/env python3
"""A scripted XBoard GUI that plays Vexlor (XBoard protocol) against Debian's
stockfish (UCI, Skill Level 3, 100 ms a move) at "level 0 1 0" and, while
Vexlor thinks, sends commands at random moments: cores N (1..2), sd N (3..30),
easy, hard, ping N, memory N (1..16 MB). They come during Vexlor's own
searches, during its ponder searches (the GUI sends hard, and waits a random
moment before it passes the opponent's move on) and during short analysis
interludes: every few moves the GUI sends force, the opponent's move and
analyze (or analyze, then the move), a second or so of commands, exit, then
time, otim and go, so that the game goes on from the same position.

sd switches Vexlor from the clock to a fixed depth until the next level
command, so an sd above 8 is followed at once by "level 0 1 0" (the clock
stays in force, and the pair tests that both wait for the end of the search
in their order); an sd of 3..8 is sent alone and the GUI sends "level 0 1 0"
again two moves later, before an analysis interlude, or as one of the random
commands. --sd-without-level sends every sd alone and never restores the
clock (a deep sd then leaves Vexlor searching without a time limit).

The GUI keeps Vexlor's clock itself: the time from sending the opponent's
move (or go) until Vexlor's move line arrives. It checks that
  - every Vexlor move is legal (a second stockfish process lists the legal
    moves of each position with "go perft 1"; no legal move ends the game),
  - Vexlor's clock never falls below zero (time loss),
  - a move arrives within the remaining clock plus 2 s (otherwise: stall),
  - every "ping N" gets "pong N", in order,
  - no move line comes while Vexlor ponders, analyses, or after a move that
    leaves it mated or stalemated, and no "Illegal move" or "Error" line.
Games end on mate or stalemate only (no draw rules); another game starts,
with colours swapped, until Vexlor has made --moves moves in all. The run
stops at the first fault. One line per Vexlor move is printed (game, move
number, colour, move, thinking time, clock left, and the commands sent while
Vexlor pondered -- "idle" when it did not -- in the analysis interlude before
the move, and during its search), then a summary; the exit status is 1 on any
fault (or anything on Vexlor's standard error), 2 on a usage or setup
error (stockfish missing or silent).

Usage: tools/xboard-interrupts.py [--engine PATH] [--seed N] [--moves 40]
                                  [--games-log FILE] [--sd-without-level]
  --engine     Vexlor binary (default build/default/vexlor); it runs in a
               fresh temporary directory (no vexlor.ini, no book), removed
               at the end
  --seed       seed of the GUI's random choices (default 1)
  --moves      Vexlor moves to play over all games (default 40)
  --games-log  writes the whole dialogue with all three processes, with
               times in seconds since the start, and the moves of each game
Python 3 standard library only. A run at 40 moves takes about two minutes.
"""
import argparse
import os
import queue
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

STOCKFISH = "/usr/games/stockfish"
BASE_MS = 60000.0          # level 0 1 0: one minute for the game, no increment
LEVEL = "level 0 1 0"
STALL_GRACE_S = 2.0        # a move must come within the clock plus this
PONG_TIMEOUT_S = 10.0      # a ping sent while no own search runs
OPPONENT_MOVETIME_MS = 100
SHALLOW_SD = 8             # sd up to this is sent alone (depth mode is cheap)


class Fault(Exception):
    """A failure of the engine under test: the run stops."""

    def __init__(self, kind, text):
        super().__init__(text)
        self.kind = kind


class Transcript:
    def __init__(self, path):
        self.start = time.monotonic()
        self.file = open(path, "w", encoding="utf-8") if path else None
        self.lock = threading.Lock()

    def write(self, text, stamp=None):
        if self.file is None:
            return
        stamp = time.monotonic() if stamp is None else stamp
        with self.lock:
            self.file.write(f"{stamp - self.start:9.3f} {text}\n")
            self.file.flush()

    def close(self):
        if self.file is not None:
            self.file.close()


class Process:
    """A child process talking in lines; a thread reads its output into a
    queue with the time each line arrived."""

    def __init__(self, name, argv, cwd, transcript, stderr=None):
        self.name = name
        self.transcript = transcript
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr,
                                     cwd=cwd, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            stamp = time.monotonic()
            line = line.rstrip("\r\n")
            self.transcript.write(f"{self.name} < {line}", stamp)
            self.lines.put((stamp, line))
        self.lines.put((time.monotonic(), None))

    def send(self, line):
        """Sends a line; returns the time just before it went out (the
        reader thread may run before this thread resumes, so a time taken
        afterwards could be later than the answer)."""
        stamp = time.monotonic()
        self.transcript.write(f"{self.name} > {line}", stamp)
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            pass  # the reader sees the end of output and reports it
        return stamp

    def get(self, timeout):
        """(arrival time, line), (time, None) at end of output, or None when
        nothing came within timeout seconds."""
        try:
            return self.lines.get(timeout=max(timeout, 0.0))
        except queue.Empty:
            return None

    def wait_for(self, prefix, timeout):
        deadline = time.monotonic() + timeout
        while True:
            item = self.get(deadline - time.monotonic())
            if item is None:
                raise RuntimeError(f"{self.name}: no '{prefix}' within {timeout} s")
            if item[1] is None:
                raise RuntimeError(f"{self.name}: ended while waiting for '{prefix}'")
            if item[1].startswith(prefix):
                return item

    def close(self, timeout=5.0):
        if self.proc.poll() is None:
            self.send("quit")
            try:
                self.proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                return False
        return True


class Oracle:
    """Legal moves of a position from stockfish's perft at depth 1."""

    def __init__(self, transcript, cwd):
        self.sf = Process("oracle", [STOCKFISH], cwd, transcript)
        self.sf.send("uci")
        self.sf.wait_for("uciok", 10)

    def legal_moves(self, moves):
        self.sf.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        self.sf.send("go perft 1")
        legal = set()
        while True:
            _, line = self.sf.wait_for("", 10)
            if line.startswith("Nodes searched"):
                return legal
            if ": " in line:
                legal.add(line.split(":")[0].strip())

    def in_check(self, moves):
        self.sf.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        self.sf.send("d")
        _, line = self.sf.wait_for("Checkers:", 10)
        return line.split(":", 1)[1].strip() != ""


class Opponent:
    def __init__(self, transcript, cwd):
        self.sf = Process("stockfish", [STOCKFISH], cwd, transcript)
        self.sf.send("uci")
        self.sf.wait_for("uciok", 10)
        self.sf.send("setoption name Skill Level value 3")

    def new_game(self):
        self.sf.send("ucinewgame")
        self.sf.send("isready")
        self.sf.wait_for("readyok", 10)

    def start(self, moves):
        self.sf.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        self.sf.send(f"go movetime {OPPONENT_MOVETIME_MS}")

    def result(self, timeout=10):
        return self.sf.wait_for("bestmove", timeout)[1].split()[1]


class Gui:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.transcript = Transcript(args.games_log)
        self.workdir = tempfile.mkdtemp(prefix="xboard-interrupts-")
        self.stderr_path = os.path.join(self.workdir, "vexlor.stderr")
        self.stderr = open(self.stderr_path, "w")
        self.engine = Process("vexlor", [os.path.abspath(args.engine)], self.workdir, self.transcript, self.stderr)
        self.oracle = Oracle(self.transcript, self.workdir)
        self.opponent = Opponent(self.transcript, self.workdir)
        self.next_ping = 1
        self.outstanding = []        # pings sent and not answered yet, in order
        self.pongs = 0
        self.games = 0
        self.engine_moves = 0
        self.game_ends = []
        self.counts = {"illegal": 0, "time": 0, "stall": 0}
        self.depth_mode_since = None  # Vexlor move count when a lone sd was sent
        self.ponder_on = False
        self.hint = None
        self.sent = []               # commands sent in the current phase
        self.move_seen = None        # (time, move text) of an engine move line

    # -- engine output ---------------------------------------------------

    def handle(self, line):
        """Books one engine line; returns the move text of a move line."""
        if line is None:
            raise Fault("crash", "Vexlor's output ended (it exited or crashed)")
        if line.startswith("pong "):
            number = int(line.split()[1])
            if number not in self.outstanding:
                raise Fault("pong", f"'{line}' answers no ping sent")
            if number != self.outstanding[0]:
                raise Fault("pong", f"'{line}' before the pong of ping {self.outstanding[0]}")
            self.outstanding.pop(0)
            self.pongs += 1
        elif line.startswith("move "):
            return line.split()[1]
        elif line.startswith("Hint: "):
            self.hint = line.split()[1]
        elif line.startswith("Illegal move") or line.startswith("Error"):
            raise Fault("protocol", f"Vexlor says '{line}'")
        return None

    def pump(self, until, schedule, expect_move, phase):
        """Reads Vexlor's output until the time 'until', sending the
        scheduled commands (pairs of time and command lines) when they are
        due. A move line ends the pump when one is expected (its arrival time
        and text are returned); otherwise it is a fault."""
        while True:
            now = time.monotonic()
            while schedule and schedule[0][0] <= now:
                _, lines = schedule.pop(0)
                for line in lines:
                    self.send_command(line)
            wake = min(until, schedule[0][0]) if schedule else until
            if now >= until:
                return None
            item = self.engine.get(wake - now)
            if item is None:
                continue
            stamp, line = item
            move = self.handle(line)
            if move is not None:
                if expect_move:
                    return stamp, move
                raise Fault("protocol", f"move line '{line}' {phase}")

    def send_command(self, line):
        if line == "ping":
            line = f"ping {self.new_ping()}"
        if line.startswith("ping "):
            self.outstanding.append(int(line.split()[1]))
        self.engine.send(line)
        self.sent.append(line)

    def sync(self, phase, timeout=PONG_TIMEOUT_S):
        """ping and wait for its pong: everything sent before is handled."""
        number = self.new_ping()
        self.send_command(f"ping {number}")
        self.sent.pop()
        deadline = time.monotonic() + timeout
        while number in self.outstanding:
            item = self.engine.get(deadline - time.monotonic())
            if item is None:
                raise Fault("pong", f"no 'pong {number}' within {timeout} s {phase}"
                            f" (pings unanswered: {self.outstanding})")
            move = self.handle(item[1])
            if move is not None:
                raise Fault("protocol", f"move line 'move {move}' {phase}")

    def new_ping(self):
        number = self.next_ping
        self.next_ping += 1
        return number

    # -- random commands -------------------------------------------------

    def random_command(self, phase):
        """One command (a list of lines: sd may bring its level along)."""
        choices = ["cores", "sd", "easy", "hard", "ping", "memory"]
        weights = [2, 2, 1, 2, 3, 2]
        if self.depth_mode_since is not None and not self.args.sd_without_level:
            choices.append("level")
            weights.append(3)
        kind = self.rng.choices(choices, weights)[0]
        if kind == "cores":
            return [f"cores {self.rng.randint(1, 2)}"]
        if kind == "memory":
            return [f"memory {self.rng.randint(1, 16)}"]
        if kind == "ping":
            return ["ping"]  # numbered when it is sent
        if kind == "easy":
            self.ponder_on = False
            return ["easy"]
        if kind == "hard":
            self.ponder_on = True
            return ["hard"]
        if kind == "level":
            self.depth_mode_since = None
            return [LEVEL]
        depth = self.rng.randint(3, 30)
        if self.args.sd_without_level or (depth <= SHALLOW_SD and phase != "analysis"):
            if self.depth_mode_since is None:
                self.depth_mode_since = self.engine_moves
            return [f"sd {depth}"]
        self.depth_mode_since = None
        return [f"sd {depth}", LEVEL]

    def schedule(self, start, span, count, phase):
        times = sorted(start + self.rng.uniform(0.0, span) for _ in range(count))
        return [(t, self.random_command(phase)) for t in times]

    # -- the game --------------------------------------------------------

    def start_engine(self):
        self.engine.send("xboard")
        self.engine.send("protover 2")
        deadline = time.monotonic() + 10
        while True:
            item = self.engine.get(deadline - time.monotonic())
            if item is None:
                raise Fault("stall", "no 'feature done=1' within 10 s")
            if item[1] is None:
                raise Fault("crash", "Vexlor ended before 'feature done=1'")
            line = item[1]
            if line.startswith("feature "):
                for word in line[8:].split():
                    if "=" in word and word.split("=")[0].isalpha():
                        if word != "done=1":
                            self.engine.send(f"accepted {word.split('=')[0]}")
                if "done=1" in line:
                    return

    def play(self):
        self.start_engine()
        engine_white = True
        while self.engine_moves < self.args.moves:
            self.games += 1
            self.play_game(engine_white)
            engine_white = not engine_white

    def play_game(self, engine_white):
        game = self.games
        self.transcript.write(f"=== game {game}: Vexlor plays {'White' if engine_white else 'Black'}")
        self.engine.send("new")
        self.engine.send(LEVEL)
        self.engine.send("post")
        self.engine.send("hard")
        self.ponder_on = True
        self.depth_mode_since = None
        self.opponent.new_game()
        moves = []
        clock = BASE_MS
        opp_clock = BASE_MS
        legal = self.oracle.legal_moves(moves)
        use_go = engine_white
        pending = None                 # opponent's move not yet sent
        ponder_cmds = []
        ponder_label = "idle"
        interlude_cmds = []
        interlude_at = self.engine_moves + self.rng.randint(3, 6)
        result = None

        if not engine_white:
            begin = time.monotonic()
            self.opponent.start(moves)
            pending = self.opponent.result()
            opp_clock -= (time.monotonic() - begin) * 1000.0
            moves.append(pending)
            legal = self.oracle.legal_moves(moves)

        while self.engine_moves < self.args.moves:
            # Vexlor to move: restore the clock after a while in depth mode,
            # turn pondering back on now and then, send the clocks, then the
            # opponent's move or go.
            self.sent = []
            if (self.depth_mode_since is not None and not self.args.sd_without_level
                    and self.engine_moves - self.depth_mode_since >= 2):
                self.engine.send(LEVEL)
                self.depth_mode_since = None
            if not self.ponder_on and self.rng.random() < 0.7:
                self.engine.send("hard")
                self.ponder_on = True
            self.engine.send(f"time {max(int(clock / 10), 0)}")
            self.engine.send(f"otim {max(int(opp_clock / 10), 100)}")
            started = self.engine.send("go" if use_go else pending)
            predicted = not use_go and self.hint is not None and self.hint == pending
            self.hint = None
            use_go = False
            expected = max(clock / 40.0, 50.0) / 1000.0 * 1.3
            plan = self.schedule(started, expected, self.rng.randint(0, 3), "search")
            deadline = started + clock / 1000.0 + STALL_GRACE_S
            answer = self.pump(deadline, plan, True, "")
            if answer is None:
                self.counts["stall"] += 1
                raise Fault("stall", f"no move within the clock ({clock / 1000.0:.2f} s) + {STALL_GRACE_S} s"
                            f" after '{pending or 'go'}' (game {game}, move {len(moves) // 2 + 1})")
            arrived, move = answer
            think = arrived - started
            clock -= think * 1000.0
            search_cmds = self.sent
            self.engine_moves += 1
            number = len(moves) // 2 + 1
            notes = []
            if predicted:
                notes.append("ponder hit")
            for label, cmds in ((ponder_label, ponder_cmds), ("analysis", interlude_cmds), ("search", search_cmds)):
                if cmds:
                    notes.append(f"{label}: {', '.join(cmds)}")
            print(f"game {game} move {number:2d} {'w' if engine_white else 'b'} {move:6s} think {think:5.2f} s "
                  f"clock {clock / 1000.0:6.2f} s" + ("  " + "; ".join(notes) if notes else ""), flush=True)
            self.transcript.write(f"--- game {game} move {number} Vexlor {move} think {think:.3f} s "
                                  f"clock {clock / 1000.0:.3f} s")
            if move not in legal:
                self.counts["illegal"] += 1
                raise Fault("illegal", f"'move {move}' is not legal after: {' '.join(moves) or 'start'} "
                            f"(legal: {' '.join(sorted(legal))})")
            if clock < 0:
                self.counts["time"] += 1
                raise Fault("time", f"Vexlor's clock is {clock / 1000.0:.3f} s after 'move {move}' "
                            f"(game {game}, move {number})")
            moves.append(move)
            legal = self.oracle.legal_moves(moves)
            if not legal:
                result = self.mated_result(moves)
                break
            if self.engine_moves >= self.args.moves:
                result = "*"
                break

            # The opponent thinks while Vexlor ponders; the GUI waits a
            # random moment before it has the move and sends commands.
            self.sent = []
            begin = time.monotonic()
            self.opponent.start(moves)
            ponder_span = self.rng.uniform(0.1, 1.2)
            plan = self.schedule(begin, ponder_span, self.rng.randint(0, 3), "ponder")
            self.pump(begin + ponder_span, plan, False, "while Vexlor ponders")
            pending = self.opponent.result()
            opp_clock -= (time.monotonic() - begin) * 1000.0
            ponder_cmds = self.sent
            ponder_label = "ponder" if self.hint is not None else "idle"
            moves.append(pending)
            legal = self.oracle.legal_moves(moves)
            interlude_cmds = []
            if not legal:
                # Mate or stalemate against Vexlor: the move goes out and no
                # answer may come.
                self.engine.send(f"time {max(int(clock / 10), 0)}")
                self.engine.send(f"otim {max(int(opp_clock / 10), 100)}")
                self.engine.send(pending)
                self.sync(f"after '{pending}' left Vexlor without a legal move")
                result = self.mated_result(moves)
                break
            if self.engine_moves >= interlude_at:
                interlude_cmds = self.interlude(pending)
                interlude_at = self.engine_moves + self.rng.randint(3, 6)
                use_go = True

        self.finish_game(game, moves, result)

    def interlude(self, pending):
        """force, the opponent's move and analyze in either order, a second
        or so of commands, exit; the game then goes on with go."""
        self.sent = []
        self.engine.send("force")
        if self.depth_mode_since is not None and not self.args.sd_without_level:
            self.engine.send(LEVEL)
            self.depth_mode_since = None
        move_first = self.rng.random() < 0.5
        if move_first:
            self.engine.send(pending)
        self.engine.send("analyze")
        begin = time.monotonic()
        span = self.rng.uniform(0.6, 1.4)
        plan = self.schedule(begin, span, self.rng.randint(2, 5), "analysis")
        self.pump(begin + span, plan, False, "during analysis")
        if not move_first:
            self.engine.send(pending)
            begin = time.monotonic()
            span = self.rng.uniform(0.2, 0.6)
            plan = self.schedule(begin, span, self.rng.randint(0, 2), "analysis")
            self.pump(begin + span, plan, False, "during analysis")
        self.engine.send("exit")
        cmds = list(self.sent)
        self.sync("after the analysis ended")
        return [("move first" if move_first else "move later")] + cmds

    def mated_result(self, moves):
        white_moved = len(moves) % 2 == 1
        if not self.oracle.in_check(moves):
            return "1/2-1/2 {Stalemate}"
        return ("1-0 {White mates}" if white_moved else "0-1 {Black mates}")

    def finish_game(self, game, moves, result):
        if result != "*":
            self.engine.send(f"result {result}")
        self.engine.send("force")
        self.sync(f"at the end of game {game}")
        self.game_ends.append(f"game {game}: {len(moves)} plies, {result}")
        self.transcript.write(f"=== game {game} ends: {result}; moves: {' '.join(moves)}")

    def close(self):
        clean = self.engine.close()
        self.opponent.sf.close()
        self.oracle.sf.close()
        self.stderr.close()
        self.transcript.close()
        return clean


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", default="build/default/vexlor")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--moves", type=int, default=40)
    parser.add_argument("--games-log")
    parser.add_argument("--sd-without-level", action="store_true")
    args = parser.parse_args()
    if not os.access(args.engine, os.X_OK) or not os.access(STOCKFISH, os.X_OK):
        print(f"needs an executable {args.engine} and {STOCKFISH}", file=sys.stderr)
        return 2

    gui = Gui(args)
    fault = None
    try:
        gui.play()
    except Fault as error:
        fault = error
    except RuntimeError as error:  # stockfish did not answer
        gui.close()
        print(f"setup error: {error}", file=sys.stderr)
        return 2
    if fault is None and gui.outstanding:
        fault = Fault("pong", f"pings without pong: {gui.outstanding}")
    clean = gui.close()
    if fault is None and not clean:
        fault = Fault("stall", "Vexlor did not exit within 5 s of quit")
    with open(gui.stderr_path) as err:
        errors = err.read().strip()
    shutil.rmtree(gui.workdir, ignore_errors=True)

    for line in gui.game_ends:
        print(line)
    mates = sum(1 for end in gui.game_ends if not end.endswith("*"))
    counts = gui.counts
    print(f"{gui.games} games, {gui.engine_moves} Vexlor moves, {counts['illegal']} illegal, "
          f"{counts['time']} time losses, {counts['stall']} stalls, {gui.pongs} pings answered"
          + (f" ({mates} game(s) ended by mate or stalemate; the {args.moves} moves are counted over all games)"
             if mates else "")
          + f" [seed {args.seed}]")
    if errors:
        print(f"Vexlor wrote to standard error:\n{errors[:2000]}")
    if fault is not None:
        print(f"FAULT ({fault.kind}): {fault}", file=sys.stderr)
        if args.games_log:
            print(f"transcript: {args.games_log}", file=sys.stderr)
        return 1
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
