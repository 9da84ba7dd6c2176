#!/bin/bash
# Search speed of vexlor next to the Debian engines toga2 and glaurung on the
# same positions (the bench_search list).
#   vexlor: bench_search at a fixed depth from a cleared table: the node
#           signature ("Bench:") and nodes per second;
#   others: each position searched for MOVETIME ms over UCI; nodes and time
#           from their last info line, summed over the positions.
# Usage: tools/search-bench.sh [build-dir] [depth] [movetime-ms]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
depth=${2:-9}
movetime=${3:-500}
if [ ! -x "$build/bench_search" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target bench_search -j "$(nproc)" >/dev/null
fi

echo "=== vexlor (depth $depth) ==="
"$build/bench_search" "$depth" | tail -6

mapfile -t fens < <("$build/bench_search" --fens)

# Runs one UCI engine over every position; prints total nodes, ms and nps.
uci_speed() {  # name path
  local name=$1 path=$2 line nodes time total_nodes=0 total_ms=0
  if [ ! -x "$path" ]; then echo "=== $name: not installed ($path) ==="; return; fi
  coproc ENGINE { "$path" 2>/dev/null; }
  echo "uci" >&"${ENGINE[1]}"
  while read -r line <&"${ENGINE[0]}"; do [[ $line == uciok* ]] && break; done
  for fen in "${fens[@]}"; do
    printf 'ucinewgame\nisready\n' >&"${ENGINE[1]}"
    while read -r line <&"${ENGINE[0]}"; do [[ $line == readyok* ]] && break; done
    printf 'position fen %s\ngo movetime %d\n' "$fen" "$movetime" >&"${ENGINE[1]}"
    nodes=0; time=0
    while read -r line <&"${ENGINE[0]}"; do
      [[ $line == bestmove* ]] && break
      if [[ $line =~ \ nodes\ ([0-9]+) ]]; then nodes=${BASH_REMATCH[1]}; fi
      if [[ $line =~ \ time\ ([0-9]+) ]]; then time=${BASH_REMATCH[1]}; fi
    done
    total_nodes=$((total_nodes + nodes)); total_ms=$((total_ms + time))
  done
  echo "quit" >&"${ENGINE[1]}"
  wait "$ENGINE_PID" 2>/dev/null || true
  echo "=== $name (movetime $movetime ms, ${#fens[@]} positions) ==="
  echo "Nodes  : $total_nodes"
  echo "Time   : $total_ms ms"
  if [ "$total_ms" -gt 0 ]; then echo "Nodes/s: $((total_nodes * 1000 / total_ms))"; fi
}

uci_speed toga2 "${TOGA2:-/usr/games/toga2}"
uci_speed glaurung "${GLAURUNG:-/usr/games/glaurung}"
