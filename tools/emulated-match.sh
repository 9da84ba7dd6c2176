#!/bin/bash
# Plays games with a cross-built Vexlor under its emulator against Debian's
# stockfish held to a low skill, through cutechess-cli: the Windows build
# under wine over UCI and over XBoard, the ARM64 build under
# qemu-aarch64-static over UCI. Half of each match's games are played with
# pondering on, half with it off; concurrency 1. Prints each match's score
# and every problem seen in cutechess-cli's output and the PGN
# terminations: a loss on time, an illegal move, a disconnection or crash,
# a stall (a game that does not end), and exits 1 when there was one.
#
# Usage: tools/emulated-match.sh [options]
#   -c CUTECHESS  cutechess-cli (default: cutechess-cli on the PATH)
#   -w EXE        the Windows engine (default build/windows/vexlor.exe)
#   -a EXE        the ARM64 engine (default build/arm64/vexlor)
#   -m LIST       matches, comma separated: wine-uci,wine-xboard,qemu-uci (default all)
#   -g GAMES      games per match, even: half pondering (default 10)
#   -t TC         time control (default 10+0.1)
#   -s LEVEL      stockfish's Skill Level (default 3)
#   -d DIR        where games and logs go (default: a new /tmp/emulated-match.XXXXXX)
#
# The engine runs in the folder that holds it, where its book lies.
set -u
cd "$(dirname "$0")/.."
cutechess=$(command -v cutechess-cli || true)
windows=build/windows/vexlor.exe
arm64=build/arm64/vexlor
matches="wine-uci,wine-xboard,qemu-uci"
games=10
tc="10+0.1"
skill=3
workdir=""
while getopts "c:w:a:m:g:t:s:d:" opt; do
  case "$opt" in
    c) cutechess="$OPTARG" ;;
    w) windows="$OPTARG" ;;
    a) arm64="$OPTARG" ;;
    m) matches="$OPTARG" ;;
    g) games="$OPTARG" ;;
    t) tc="$OPTARG" ;;
    s) skill="$OPTARG" ;;
    d) workdir="$OPTARG" ;;
    *) sed -n '2,21p' "$0"; exit 2 ;;
  esac
done
if [ -z "$cutechess" ] || [ ! -x "$cutechess" ]; then
  echo "cutechess-cli not found: build it and pass -c" >&2
  exit 2
fi
stockfish=/usr/games/stockfish
[ -x "$stockfish" ] || { echo "stockfish not installed (tools/install-deps.sh stockfish)" >&2; exit 2; }
[ -n "$workdir" ] || workdir=$(mktemp -d /tmp/emulated-match.XXXXXX)
mkdir -p "$workdir"
export WINEDEBUG=-all
case "$matches" in *wine*) tools/wine-init.sh || exit 2 ;; esac

problems=0
half=$((games / 2))
for match in ${matches//,/ }; do
  case "$match" in
    wine-uci) exe=$windows; runner="wine"; proto=uci ;;
    wine-xboard) exe=$windows; runner="wine"; proto=xboard ;;
    qemu-uci) exe=$arm64; runner="qemu-aarch64-static"; proto=uci ;;
    *) echo "unknown match $match" >&2; exit 2 ;;
  esac
  exe=$(realpath "$exe")
  [ -f "$exe" ] || { echo "$match: engine $exe not built" >&2; problems=1; continue; }
  dir=$(dirname "$exe")
  for ponder in on off; do
    name="$match-ponder-$ponder"
    pgn="$workdir/$name.pgn"
    log="$workdir/$name.log"
    ponderOption=""
    [ "$ponder" = on ] && ponderOption="ponder"
    # cutechess-cli starts the command through the shell-like splitting of cmd=.
    "$cutechess" \
      -engine name="vexlor-$match" cmd="$runner" arg="$exe" dir="$dir" proto="$proto" \
      -engine name=stockfish cmd="$stockfish" proto=uci option."Skill Level"="$skill" \
      -each tc="$tc" $ponderOption \
      -games "$half" -concurrency 1 -repeat -recover \
      -pgnout "$pgn" >"$log" 2>&1 &
    pid=$!
    # A stall: a game of this time control cannot take more than a few minutes.
    limit=$((half * 240))
    waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt "$limit" ]; do sleep 5; waited=$((waited + 5)); done
    if kill -0 "$pid" 2>/dev/null; then
      echo "$name: STALL, cutechess-cli still running after ${limit}s" >&2
      kill "$pid"
      problems=1
    fi
    wait "$pid" 2>/dev/null
    score=$(grep "^Score of" "$log" | tail -1)
    echo "$name: ${score:-no score line (see $log)}"
    played=$(grep -c '^\[Result ' "$pgn" 2>/dev/null || echo 0)
    [ "$played" -eq "$half" ] || { echo "$name: $played games of $half in $pgn" >&2; problems=1; }
    bad=$(grep -h -i -E 'loses on time|illegal move|disconnects|connection stalls|crash|unknown result|terminated' \
      "$log" "$pgn" 2>/dev/null | sort | uniq -c)
    if [ -n "$bad" ]; then
      echo "$name: problems:" >&2
      echo "$bad" >&2
      problems=1
    fi
    # How each game ended: the comment before the result at the end of its moves.
    python3 -c 'import re, sys
text = open(sys.argv[1]).read()
for end in re.findall(r"\{([^{}]*)\}\s*(?:1-0|0-1|1/2-1/2|\*)\s*(?:\n\s*\n|$)", text):
    print(end)' "$pgn" 2>/dev/null | sort | uniq -c | sed "s/^ */$name: ended by: /"
  done
done
echo "games and logs in $workdir"
exit $problems
