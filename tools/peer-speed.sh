#!/bin/bash
# Search speed of vexlor, toga2 and glaurung in one run, each engine over
# the same Win At Chess positions searched to the same depth over UCI from a
# fresh game: total nodes and time from each search's last info line.
# Usage: tools/peer-speed.sh [vexlor-binary] [positions] [depth]
set -euo pipefail
cd "$(dirname "$0")/.."
vexlor=${1:-build/default/vexlor}
count=${2:-30}
depth=${3:-15}
mapfile -t fens < <(head -n "$count" tests/data/wac.epd | cut -d' ' -f1-4)

# One UCI engine over every position; prints total nodes, ms and nodes/s.
uci_speed() {  # name path
  local name=$1 path=$2 line nodes time total_nodes=0 total_ms=0
  if [ ! -x "$path" ]; then echo "$name: not installed ($path)"; return; fi
  local workdir
  workdir=$(mktemp -d)
  coproc ENGINE { cd "$workdir" && exec "$path" 2>/dev/null; }
  echo "uci" >&"${ENGINE[1]}"
  while read -r line <&"${ENGINE[0]}"; do [[ $line == uciok* ]] && break; done
  for fen in "${fens[@]}"; do
    printf 'ucinewgame\nisready\n' >&"${ENGINE[1]}"
    while read -r line <&"${ENGINE[0]}"; do [[ $line == readyok* ]] && break; done
    printf 'position fen %s 0 1\ngo depth %d\n' "$fen" "$depth" >&"${ENGINE[1]}"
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
  rm -rf "$workdir"
  local nps=0
  [ "$total_ms" -gt 0 ] && nps=$((total_nodes * 1000 / total_ms))
  printf '%-8s %12d nodes %9d ms %10d nodes/s\n' "$name" "$total_nodes" "$total_ms" "$nps"
}

echo "Win At Chess 1-$count, depth $depth"
uci_speed vexlor "$vexlor"
uci_speed toga2 /usr/games/toga2
uci_speed glaurung /usr/games/glaurung
