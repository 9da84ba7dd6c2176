#!/bin/bash
# Perft speed of vexlor next to Stockfish's "go perft" on the same positions:
# the start position at depth 6 and the second perft-suite position
# (Kiwipete) at depth 5. Prints nodes, seconds and nodes per second of both
# programs and the time ratio vexlor / Stockfish (target: 5 or less).
#
# Usage: tools/perft-bench.sh [path/to/vexlor]   (default build/default/vexlor)
# Stockfish is taken from $STOCKFISH or /usr/games/stockfish. Stockfish's
# perft counts the last ply in bulk, vexlor makes every leaf move, so the
# ratio compares whole programs, not equal algorithms.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/default/vexlor}")
stockfish=${STOCKFISH:-/usr/games/stockfish}
[ -x "$exe" ] || { echo "no vexlor binary at $exe" >&2; exit 1; }
[ -x "$stockfish" ] || { echo "no stockfish at $stockfish" >&2; exit 1; }

kiwipete=$(sed -n 2p tests/data/perftsuite.epd | sed 's/ *;.*//')
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT

now() { date +%s.%N; }

# vexlor's own report: "Nodes = N" and "Time = hh:mm:ss.mmm".
run_vexlor() {  # depth [fen]
    local out
    if [ $# -eq 2 ]; then
        out=$(cd "$workdir" && "$exe" -perft "$1" -fen "$2")
    else
        out=$(cd "$workdir" && "$exe" -perft "$1")
    fi
    local nodes time
    nodes=$(sed -n 's/^Nodes = //p' <<<"$out")
    time=$(sed -n 's/^Time = //p' <<<"$out")
    local seconds
    seconds=$(awk -F'[:.]' '{ printf "%.3f", $1 * 3600 + $2 * 60 + $3 + $4 / 1000 }' <<<"$time")
    echo "$nodes $seconds"
}

# Stockfish timed from "go perft" to "Nodes searched", after start-up.
run_stockfish() {  # depth position-command
    coproc SF { "$stockfish"; }
    echo "uci" >&"${SF[1]}"
    echo "isready" >&"${SF[1]}"
    local line
    while read -r line <&"${SF[0]}"; do [ "$line" = "readyok" ] && break; done
    echo "$2" >&"${SF[1]}"
    local start end nodes
    start=$(now)
    echo "go perft $1" >&"${SF[1]}"
    while read -r line <&"${SF[0]}"; do
        case "$line" in "Nodes searched:"*) nodes=${line#Nodes searched: }; break ;; esac
    done
    end=$(now)
    echo "quit" >&"${SF[1]}"
    wait "$SF_PID" 2>/dev/null || true
    echo "$nodes $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')"
}

printf '%-20s %12s %9s %12s %9s %12s %7s\n' position nodes vexlor_s vexlor_nps sf_s sf_nps ratio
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
        printf "%-20s %12d %9.3f %12.0f %9.3f %12.0f %7.2f\n", name, n, s, n / s, t, n / t, s / t }'
}
bench "startpos perft 6" 6 ""
bench "kiwipete perft 5" 5 "$kiwipete"
