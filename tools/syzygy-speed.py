#!/usr/bin/env python3
"""The search speed with and without Syzygy tablebases, side by side.

Each endgame of five or six pieces (each simplifies into the 3- and 4-piece
tables) is searched for the same time twice by one engine process: once
without a path, once with the tables loaded. The last info line of each
search gives the nodes per second, the depth reached and the tablebase hits.

Usage: tools/syzygy-speed.py ENGINE TABLE_FOLDER [MILLISECONDS]
  MILLISECONDS (default 3000) is the time of every search. The engine must
  be built with tablebases (SyzygyPath among its options).
"""
import re
import subprocess
import sys

POSITIONS = [
    "7k/3b4/8/8/3R4/8/P7/1K6 w - - 0 1",       # KRP v KB: the rook takes the bishop
    "8/5k2/8/3p4/3P4/4K3/5P2/8 w - - 0 1",     # KPP v KP
    "8/8/3k4/8/3P4/3K4/8/r6R w - - 0 1",       # KRP v KR
    "8/2k5/3p4/8/1P1K4/8/5R2/6r1 w - - 0 1",   # KRP v KRP
    "8/8/1p3k2/8/2P5/2K5/6B1/8 w - - 0 1",     # KBP v KP
]


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    engine, tables = sys.argv[1], sys.argv[2]
    millis = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    def until(prefix):
        lines = []
        for line in proc.stdout:
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines
        raise SystemExit("syzygy-speed: the engine ended early")

    send("uci")
    if not any(l.startswith("option name SyzygyPath") for l in until("uciok")):
        print(f"syzygy-speed: {engine} was built without Syzygy tablebases", file=sys.stderr)
        send("quit")
        return 0

    def field(line, name):
        match = re.search(r"\b%s (-?\d+)" % name, line)
        return match.group(1) if match else "-"

    results = {}
    for path in ("<empty>", tables):
        send(f"setoption name SyzygyPath value {path}")
        send("isready")
        for line in until("readyok"):
            if line.startswith("info string"):
                print(line)
        for fen in POSITIONS:
            send("ucinewgame")
            send(f"position fen {fen}")
            send(f"go movetime {millis}")
            info = [l for l in until("bestmove") if l.startswith("info depth") and " pv " in l]
            results[(path, fen)] = info[-1] if info else ""
    send("quit")
    proc.wait()

    print(f"{'position':<36} {'nps without':>12} {'nps with':>12} {'ratio':>6} {'depth':>5} {'depth':>5} {'tbhits':>8}")
    for fen in POSITIONS:
        without, with_ = results[("<empty>", fen)], results[(tables, fen)]
        nps0, nps1 = field(without, "nps"), field(with_, "nps")
        ratio = f"{int(nps1) / int(nps0):.2f}" if nps0 not in ("-", "0") and nps1 != "-" else "-"
        print(f"{' '.join(fen.split()[:2]):<36} {nps0:>12} {nps1:>12} {ratio:>6} {field(without, 'depth'):>5} "
              f"{field(with_, 'depth'):>5} {field(with_, 'tbhits'):>8}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
