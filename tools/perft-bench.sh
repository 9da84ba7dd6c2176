#!/bin/bash
# Perft speed of vexlor next to Stockfish's "go perft" on the same positions:
# the start position at depth 6 and the second perft-suite position
# (Kiwipete) at depth 5. Prints nodes, CPU seconds and nodes per second of
# both programs and the ratio of vexlor's time to Stockfish's (target: 5 or
# less).
#
# Usage: tools/perft-bench.sh [path/to/vexlor]   (default build/default/vexlor)
#
# Times are processor time (user + system) of the process, so that other work
# on the machine disturbs them less than wall time. Stockfish's start-up
# (network loading) is measured with a depth-1 run and subtracted. Stockfish
# counts the last ply in bulk while vexlor makes every leaf move, so the ratio
# compares whole programs, not equal algorithms.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/default/vexlor}")
stockfish=${STOCKFISH:-/usr/games/stockfish}
[ -x "$exe" ] || { echo "no vexlor binary at $exe" >&2; exit 1; }
[ -x "$stockfish" ] || { echo "no stockfish at $stockfish" >&2; exit 1; }

kiwipete=$(sed -n 2p tests/data/perftsuite.epd | sed 's/ *;.*//')
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
TIMEFORMAT='%3U %3S'

# Runs a command, leaves its output in $workdir/out and prints its CPU seconds.
cpu_seconds() {
    local times
    times=$( { time "$@" > "$workdir/out" 2>/dev/null; } 2>&1 )
    awk '{ printf "%.3f", $1 + $2 }' <<<"$times"
}

run_vexlor() {  # depth [fen]
    local seconds
    if [ $# -eq 2 ]; then
        seconds=$(cd "$workdir" && cpu_seconds "$exe" -perft "$1" -fen "$2")
    else
        seconds=$(cd "$workdir" && cpu_seconds "$exe" -perft "$1")
    fi
    echo "$(sed -n 's/^Nodes = //p' "$workdir/out") $seconds"
}

run_stockfish() {  # depth position-command
    local seconds base
    base=$(cpu_seconds "$stockfish" <<<"$(printf '%s\ngo perft 1\nquit\n' "$2")")
    seconds=$(cpu_seconds "$stockfish" <<<"$(printf '%s\ngo perft %s\nquit\n' "$2" "$1")")
    echo "$(sed -n 's/^Nodes searched: //p' "$workdir/out") $(awk -v s="$seconds" -v b="$base" 'BEGIN { printf "%.3f", s - b }')"
}

printf '%-18s %11s %9s %11s %9s %11s %6s\n' position nodes vexlor_s vexlor_nps sf_s sf_nps ratio
bench() {  # name depth fen-or-empty
    local ours theirs
    if [ -n "$3" ]; then
        ours=$(run_vexlor "$2" "$3")
        theirs=$(run_stockfish "$2" "position fen $3")
    else
        ours=$(run_vexlor "$2")
        theirs=$(run_stockfish "$2" "position startpos")
    fi
    read -r nodes seconds <<<"$ours"
    read -r sfNodes sfSeconds <<<"$theirs"
    [ "$nodes" = "$sfNodes" ] || echo "node counts differ: vexlor $nodes, stockfish $sfNodes" >&2
    awk -v name="$1" -v n="$nodes" -v s="$seconds" -v t="$sfSeconds" 'BEGIN {
        if (s <= 0) s = 0.001; if (t <= 0) t = 0.001;
        printf "%-18s %11d %9.3f %11.0f %9.3f %11.0f %6.2f\n", name, n, s, n / s, t, n / t, s / t }'
}
bench "startpos perft 6" 6 ""
bench "kiwipete perft 5" 5 "$kiwipete"
