"""Small chess helpers shared by the tablebase scripts (syzygy-positions.py,
syzygy-check.py, syzygy-games.py): a board that reads and writes FENs, lists
legal moves (no castling: the positions these scripts make have no castling
rights) and plays UCI moves, random legal positions for a material
signature, a wrapper around Debian's /usr/games/fathom and a UCI engine
process.

Results are named from the side to move, worst first:
  loss < blessed (blessed loss) < draw < cursed (cursed win) < win
fathom reports them with the halfmove clock of the FEN in force, so a table
win becomes a cursed win when the clock plus the distance to zeroing passes
100 plies.
"""
import os
import queue
import random
import re
import subprocess
import threading

RESULTS = ["loss", "blessed", "draw", "cursed", "win"]
RANK = {name: i for i, name in enumerate(RESULTS)}
FATHOM_NAMES = {"Loss": "loss", "BlessedLoss": "blessed", "Draw": "draw",
                "CursedWin": "cursed", "Win": "win"}


def negate(result):
    """The result seen from the other side."""
    return RESULTS[len(RESULTS) - 1 - RANK[result]]


def sq_name(sq):
    return "abcdefgh"[sq & 7] + str((sq >> 3) + 1)


def sq_index(name):
    return (int(name[1]) - 1) * 8 + "abcdefgh".index(name[0])


KNIGHT = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def _step(sq, df, dr):
    f, r = (sq & 7) + df, (sq >> 3) + dr
    if 0 <= f < 8 and 0 <= r < 8:
        return r * 8 + f
    return None


def is_white(piece):
    return piece.isupper()


class Board:
    """board[sq] holds 'PNBRQK' (white), 'pnbrqk' (black) or '.'; a1 = 0."""

    def __init__(self, fen=None):
        self.board = ["."] * 64
        self.white_to_move = True
        self.ep = None
        self.halfmove = 0
        self.fullmove = 1
        if fen:
            self.set_fen(fen)

    def set_fen(self, fen):
        fields = fen.split()
        if len(fields) < 2:
            raise ValueError("FEN needs at least placement and side: " + fen)
        rows = fields[0].split("/")
        if len(rows) != 8:
            raise ValueError("FEN placement needs 8 ranks: " + fen)
        self.board = ["."] * 64
        for i, row in enumerate(rows):
            rank, f = 7 - i, 0
            for c in row:
                if c.isdigit():
                    f += int(c)
                elif c in "PNBRQKpnbrqk" and f < 8:
                    self.board[rank * 8 + f] = c
                    f += 1
                else:
                    raise ValueError("bad FEN placement: " + fen)
            if f != 8:
                raise ValueError("bad FEN rank length: " + fen)
        if fields[1] not in ("w", "b"):
            raise ValueError("bad side to move: " + fen)
        self.white_to_move = fields[1] == "w"
        if len(fields) > 2 and fields[2] != "-":
            raise ValueError("castling rights are not supported: " + fen)
        self.ep = sq_index(fields[3]) if len(fields) > 3 and fields[3] != "-" else None
        self.halfmove = int(fields[4]) if len(fields) > 4 else 0
        self.fullmove = int(fields[5]) if len(fields) > 5 else 1

    def placement(self):
        rows = []
        for rank in range(7, -1, -1):
            row, empty = "", 0
            for f in range(8):
                c = self.board[rank * 8 + f]
                if c == ".":
                    empty += 1
                else:
                    row += (str(empty) if empty else "") + c
                    empty = 0
            rows.append(row + (str(empty) if empty else ""))
        return "/".join(rows)

    def fen(self):
        ep = "-"
        if self.ep is not None and self._ep_capture_possible():
            ep = sq_name(self.ep)
        return "%s %s - %s %d %d" % (self.placement(), "w" if self.white_to_move else "b",
                                     ep, self.halfmove, self.fullmove)

    def copy(self):
        b = Board()
        b.board = self.board[:]
        b.white_to_move = self.white_to_move
        b.ep = self.ep
        b.halfmove = self.halfmove
        b.fullmove = self.fullmove
        return b

    def king(self, white):
        k = "K" if white else "k"
        return self.board.index(k) if k in self.board else None

    def attacked(self, sq, by_white):
        """Whether a piece of the given colour attacks sq."""
        b = self.board
        pawn, knight, king = ("P", "N", "K") if by_white else ("p", "n", "k")
        bishop_like = "BQ" if by_white else "bq"
        rook_like = "RQ" if by_white else "rq"
        dr = -1 if by_white else 1  # a white pawn attacks from the rank below
        for df in (-1, 1):
            s = _step(sq, df, dr)
            if s is not None and b[s] == pawn:
                return True
        for df, drr in KNIGHT:
            s = _step(sq, df, drr)
            if s is not None and b[s] == knight:
                return True
        for df, drr in KING:
            s = _step(sq, df, drr)
            if s is not None and b[s] == king:
                return True
        for dirs, pieces in ((BISHOP_DIRS, bishop_like), (ROOK_DIRS, rook_like)):
            for df, drr in dirs:
                s = _step(sq, df, drr)
                while s is not None:
                    if b[s] != ".":
                        if b[s] in pieces:
                            return True
                        break
                    s = _step(s, df, drr)
        return False

    def in_check(self, white=None):
        if white is None:
            white = self.white_to_move
        k = self.king(white)
        return k is not None and self.attacked(k, not white)

    def _pseudo_moves(self):
        b, white = self.board, self.white_to_move
        own = is_white if white else (lambda p: p.islower())
        moves = []
        for sq in range(64):
            p = b[sq]
            if p == "." or not own(p):
                continue
            kind = p.upper()
            if kind == "P":
                dr = 1 if white else -1
                last = 7 if white else 0
                start = 1 if white else 6
                promos = ["q", "r", "b", "n"]
                to = _step(sq, 0, dr)
                if to is not None and b[to] == ".":
                    if to >> 3 == last:
                        moves += [(sq, to, pr) for pr in promos]
                    else:
                        moves.append((sq, to, ""))
                        to2 = _step(to, 0, dr)
                        if sq >> 3 == start and b[to2] == ".":
                            moves.append((sq, to2, ""))
                for df in (-1, 1):
                    to = _step(sq, df, dr)
                    if to is None:
                        continue
                    if (b[to] != "." and own(b[to]) is False) or to == self.ep:
                        if to >> 3 == last:
                            moves += [(sq, to, pr) for pr in promos]
                        else:
                            moves.append((sq, to, ""))
                continue
            if kind in "NK":
                for df, dr in (KNIGHT if kind == "N" else KING):
                    to = _step(sq, df, dr)
                    if to is not None and (b[to] == "." or not own(b[to])):
                        moves.append((sq, to, ""))
                continue
            dirs = {"B": BISHOP_DIRS, "R": ROOK_DIRS, "Q": BISHOP_DIRS + ROOK_DIRS}[kind]
            for df, dr in dirs:
                to = _step(sq, df, dr)
                while to is not None:
                    if b[to] == ".":
                        moves.append((sq, to, ""))
                    else:
                        if not own(b[to]):
                            moves.append((sq, to, ""))
                        break
                    to = _step(to, df, dr)
        return moves

    def _apply(self, frm, to, promo):
        b = self.board
        p = b[frm]
        white = self.white_to_move
        zeroing = p.upper() == "P" or b[to] != "."
        if p.upper() == "P" and to == self.ep and b[to] == ".":
            b[to - 8 if white else to + 8] = "."  # en passant capture
        b[to] = (promo.upper() if white else promo.lower()) if promo else p
        b[frm] = "."
        self.ep = None
        if p.upper() == "P" and abs(to - frm) == 16:
            self.ep = (frm + to) // 2
        self.halfmove = 0 if zeroing else self.halfmove + 1
        if not white:
            self.fullmove += 1
        self.white_to_move = not white

    def legal_moves(self):
        """UCI strings of every legal move."""
        out = []
        for frm, to, promo in self._pseudo_moves():
            nb = self.copy()
            nb._apply(frm, to, promo)
            if not nb.in_check(self.white_to_move):
                out.append(sq_name(frm) + sq_name(to) + promo)
        return out

    def _ep_capture_possible(self):
        save = self.ep
        moves = self.legal_moves()
        self.ep = save
        target = sq_name(save)
        return any(m[2:4] == target and self.board[sq_index(m[:2])].upper() == "P" for m in moves)

    def play(self, uci):
        """The position after a UCI move; None if the move is not legal here."""
        if uci not in self.legal_moves():
            return None
        nb = self.copy()
        nb._apply(sq_index(uci[:2]), sq_index(uci[2:4]), uci[4:])
        return nb

    def piece_count(self):
        return sum(1 for c in self.board if c != ".")

    def only_kings(self):
        return all(c in ".Kk" for c in self.board)


SIGNATURE = re.compile(r"^K([QRBNP]*)vK([QRBNP]*)$")


def parse_signature(sig):
    """'KRvKB' -> (['K', 'R'], ['K', 'B']) (the first side's pieces, the second's)."""
    m = SIGNATURE.match(sig)
    if not m:
        raise ValueError("not a material signature such as KRvKB: " + sig)
    return ["K"] + list(m.group(1)), ["K"] + list(m.group(2))


def random_position(sig, rng, strong="any", stm="any", clock=0):
    """A random legal position with the material of sig: the first side of the
    signature is white (strong='white'), black (strong='black') or either;
    the side to move is stm ('w', 'b' or 'any'). Kings are not adjacent, no
    pawn stands on the first or last rank, the side not to move is not in
    check, the side to move has a legal move, no castling, no en passant.
    Returns a Board."""
    first, second = parse_signature(sig)
    while True:
        first_white = rng.random() < 0.5 if strong == "any" else strong == "white"
        white, black = (first, second) if first_white else (second, first)
        pieces = [p.upper() for p in white] + [p.lower() for p in black]
        squares = rng.sample(range(64), len(pieces))
        b = Board()
        ok = True
        for p, sq in zip(pieces, squares):
            if p in "Pp" and (sq >> 3) in (0, 7):
                ok = False
                break
            b.board[sq] = p
        if not ok:
            continue
        wk, bk = b.king(True), b.king(False)
        if max(abs((wk & 7) - (bk & 7)), abs((wk >> 3) - (bk >> 3))) <= 1:
            continue
        b.white_to_move = rng.random() < 0.5 if stm == "any" else stm == "w"
        b.halfmove = clock(rng) if callable(clock) else clock
        if b.in_check(not b.white_to_move):
            continue
        if not b.legal_moves():
            continue
        return b


class Fathom:
    """Probes positions with /usr/games/fathom; results are cached per FEN."""

    def __init__(self, tbdir, program="/usr/games/fathom"):
        self.tbdir = tbdir
        self.program = program
        self.cache = {}

    def probe(self, fen):
        """(result from the side to move, DTZ) for a position of a table in
        tbdir; raises RuntimeError when fathom gives no result."""
        if fen in self.cache:
            return self.cache[fen]
        out = subprocess.run([self.program, "--path=" + self.tbdir, fen],
                             capture_output=True, text=True, timeout=60)
        wdl = re.search(r'^\[WDL "(\w+)"\]', out.stdout, re.M)
        dtz = re.search(r'^\[DTZ "(-?\d+)"\]', out.stdout, re.M)
        if not wdl or wdl.group(1) not in FATHOM_NAMES:
            raise RuntimeError("fathom gave no result for %s: %s %s"
                               % (fen, out.stdout[-300:], out.stderr[-300:]))
        res = (FATHOM_NAMES[wdl.group(1)], int(dtz.group(1)) if dtz else None)
        self.cache[fen] = res
        return res

    def result(self, board):
        """The game-theoretic result for the side to move, with the halfmove
        clock in force. Mate, stalemate and bare kings are judged here
        (fathom reports a mated side as winning). A clock of 100 or more is
        left to fathom: it makes a table win a cursed win, which is what a
        side that could win without the fifty-move rule keeps."""
        if not board.legal_moves():
            return "loss" if board.in_check() else "draw"
        if board.only_kings():
            return "draw"
        return self.probe(board.fen())[0]


def tables_in(tbdir):
    """Signatures of the WDL tables in tbdir with at most 4 pieces, sorted."""
    sigs = []
    for name in os.listdir(tbdir):
        if name.endswith(".rtbw"):
            sig = name[:-5]
            if SIGNATURE.match(sig) and len(sig) - 1 <= 4:
                sigs.append(sig)
    return sorted(sigs, key=lambda s: (len(s), s))


class Engine:
    """A UCI engine process; lines are read by a thread so that reads can time out."""

    def __init__(self, cmd, cwd=None):
        self.cmd = cmd
        self.proc = subprocess.Popen(cmd, shell=True, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, bufsize=1, cwd=cwd)
        self.lines = queue.Queue()
        threading.Thread(target=self._reader, daemon=True).start()

    def _reader(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, text):
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            pass

    def wait_for(self, prefix, timeout=30.0):
        """Lines up to and including the first one starting with prefix.
        Raises RuntimeError if the engine ends or stays silent."""
        seen = []
        while True:
            try:
                line = self.lines.get(timeout=timeout)
            except queue.Empty:
                raise RuntimeError("no '%s' within %.0f s" % (prefix, timeout))
            if line is None:
                raise RuntimeError("engine ended (status %s) while waiting for '%s'"
                                   % (self.proc.poll(), prefix))
            seen.append(line)
            if line.startswith(prefix):
                return seen

    def close(self):
        self.send("quit")
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def rng_for(seed, *parts):
    """A random generator for one part of a run, the same for the same seed."""
    return random.Random("%s/%s" % (seed, "/".join(str(p) for p in parts)))
