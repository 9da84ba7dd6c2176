#!/usr/bin/env python3
"""How fast two engines answer input that arrives during a search.

Usage: tools/input-latency.py OLD_ENGINE NEW_ENGINE [TRIES]

Each engine is a command string (split like a shell would), so an engine
under an emulator is given as one argument, e.g. "wine build/vexlor.exe".
Both engines are started once and spoken to in UCI. TRIES times (default
100), taking turns: "position startpos", "go infinite", a wait of 50 to
200 ms (varied, the same sequence for both), "isready" and the time until
"readyok", a further wait, "stop" and the time until "bestmove". Prints the
median, the 90th percentile and the maximum of both times per engine, in
milliseconds, side by side.
"""

import queue
import random
import shlex
import subprocess
import sys
import threading
import time

ANSWER_TIMEOUT = 30.0  # seconds an engine may take for any expected line


class Engine:
    def __init__(self, command):
        self.command = command
        self.process = subprocess.Popen(
            shlex.split(command),
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            bufsize=0,
        )
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        # Each line with the moment it arrived (CR LF accepted too).
        for raw in iter(self.process.stdout.readline, b""):
            self.lines.put((time.monotonic(), raw.decode("latin-1").rstrip("\r\n")))
        self.lines.put((time.monotonic(), None))

    def send(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()
        return time.monotonic()

    def wait_for(self, prefix):
        """The arrival time of the next line starting with prefix."""
        deadline = time.monotonic() + ANSWER_TIMEOUT
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"{self.command}: no '{prefix}' within {ANSWER_TIMEOUT} s")
            try:
                moment, line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise RuntimeError(f"{self.command}: output ended while waiting for '{prefix}'")
            if line.startswith(prefix):
                return moment

    def start(self):
        self.send("uci")
        self.wait_for("uciok")
        self.send("isready")
        self.wait_for("readyok")

    def trial(self, wait_seconds):
        """One search: (isready -> readyok, stop -> bestmove) in seconds."""
        self.send("position startpos")
        self.send("go infinite")
        time.sleep(wait_seconds / 2)
        sent = self.send("isready")
        ready = self.wait_for("readyok") - sent
        time.sleep(wait_seconds / 2)
        sent = self.send("stop")
        best = self.wait_for("bestmove") - sent
        return ready, best

    def close(self):
        try:
            self.send("quit")
            self.process.stdin.close()
            self.process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


def percentile(values, fraction):
    ordered = sorted(values)
    index = min(len(ordered) - 1, max(0, int(round(fraction * (len(ordered) - 1)))))
    return ordered[index]


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[2])
    tries = int(sys.argv[3]) if len(sys.argv) == 4 else 100
    engines = [Engine(sys.argv[1]), Engine(sys.argv[2])]
    results = [{"ready": [], "best": []} for _ in engines]
    try:
        for engine in engines:
            engine.start()
        rng = random.Random(1)
        for attempt in range(tries):
            wait = rng.uniform(0.050, 0.200)
            # Taking turns, the first engine changing every try, so that a
            # busy moment of the machine falls on both alike.
            order = [0, 1] if attempt % 2 == 0 else [1, 0]
            for index in order:
                ready, best = engines[index].trial(wait)
                results[index]["ready"].append(ready * 1000.0)
                results[index]["best"].append(best * 1000.0)
    finally:
        for engine in engines:
            engine.close()

    width = max(24, max(len(engine.command) for engine in engines) + 2)
    print(f"{tries} searches each, milliseconds")
    print(f"{'':24}{'OLD':>{width}}{'NEW':>{width}}")
    print(f"{'engine':24}{engines[0].command:>{width}}{engines[1].command:>{width}}")
    for key, title in (("best", "stop -> bestmove"), ("ready", "isready -> readyok")):
        print(title)
        for label, fraction in (("  median", 0.5), ("  90th percentile", 0.9), ("  max", 1.0)):
            cells = "".join(f"{percentile(r[key], fraction):>{width}.2f}" for r in results)
            print(f"{label:24}{cells}")


if __name__ == "__main__":
    main()
