#!/usr/bin/env python3
"""Plays Vexlor (White, UCI) against Debian's stockfish (Black, a fixed short
move time) through a simulated slow GUI: every Vexlor move is charged its
real thinking time plus LAG milliseconds, as a GUI or adapter that passes the
move on late would charge it. Prints Vexlor's clock after each move and says
whether it lost on time.

Usage: tools/lag-game.py VEXLOR [overhead-ms] [lag-ms] [base-ms] [inc-ms] [moves]
"""
import subprocess
import sys
import tempfile
import time


def start(cmd, cwd):
    return subprocess.Popen([cmd], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, cwd=cwd, bufsize=1)


def send(engine, line):
    engine.stdin.write(line + "\n")
    engine.stdin.flush()


def wait_for(engine, prefix):
    while True:
        line = engine.stdout.readline()
        if not line:
            raise SystemExit("engine ended")
        if line.startswith(prefix):
            return line.strip()


def main():
    vexlor = sys.argv[1]
    overhead, lag, base, inc, moves = (int(a) for a in (sys.argv[2:] + ["1000", "500", "10000", "100", "20"][len(sys.argv) - 2:])[:5])
    work = tempfile.mkdtemp()
    white = start(vexlor, work)
    black = start("/usr/games/stockfish", work)
    for engine in (white, black):
        send(engine, "uci")
        wait_for(engine, "uciok")
    send(white, f"setoption name Move Overhead value {overhead}")
    played = []
    clock = float(base)
    lowest = clock
    for number in range(1, moves + 1):
        send(white, "position startpos" + (" moves " + " ".join(played) if played else ""))
        begin = time.monotonic()
        send(white, f"go wtime {int(clock)} btime 10000 winc {inc} binc {inc}")
        best = wait_for(white, "bestmove").split()[1]
        clock -= (time.monotonic() - begin) * 1000.0 + lag
        lowest = min(lowest, clock)
        print(f"move {number:3d} {best:6s} clock {clock:8.0f} ms")
        if clock < 0:
            print(f"LOST ON TIME at move {number}")
            break
        clock += inc
        if best in ("0000", "(none)"):
            break
        played.append(best)
        send(black, "position startpos moves " + " ".join(played))
        send(black, "go movetime 20")
        reply = wait_for(black, "bestmove").split()[1]
        if reply in ("0000", "(none)"):
            break
        played.append(reply)
    else:
        print(f"no loss on time in {moves} moves; lowest clock {lowest:.0f} ms")
    for engine in (white, black):
        send(engine, "quit")
        engine.wait()


if __name__ == "__main__":
    main()
