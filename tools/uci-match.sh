#!/bin/bash
# Plays whole games between Vexlor (through its UCI front end, adapted by
# polyglot) and XBoard engines (fairymax, phalanx), with Debian's xboard in
# match mode on a virtual X display. Prints the result tally and every
# problem seen: illegal moves, time forfeits, engine crashes or disconnects,
# and matches that stall or end short.
#
# Usage: tools/uci-match.sh [options]
#   -e ENGINE    the vexlor binary (default: build/default/vexlor)
#   -g GAMES     games per match, even (default 2)
#   -o LIST      opponents, comma separated: fairymax,phalanx (default both)
#   -t LIST      time controls, comma separated: 40/30 (40 moves in 30 s) and
#                BASE+INC such as 5+0.1 (5 s plus 0.1 s a move)
#                (default 40/30,5+0.1)
#   -p LIST      pondering, comma separated: off,on (default both)
#   -d DIR       where games and logs go (default: a new /tmp/uci-match.XXXXXX)
#   -l           keep a Vexlor log (LogLevel 127) per match
#
# Every combination of opponent, time control and pondering is one match.
# Exit status: 0 when no problem was seen, 1 otherwise.
set -u

cd "$(dirname "$0")/.."
engine="build/default/vexlor"
games=2
opponents="fairymax,phalanx"
controls="40/30,5+0.1"
ponders="off,on"
workdir=""
vexlorLog=0

while getopts "e:g:o:t:p:d:l" opt; do
  case "$opt" in
    e) engine="$OPTARG" ;;
    g) games="$OPTARG" ;;
    o) opponents="$OPTARG" ;;
    t) controls="$OPTARG" ;;
    p) ponders="$OPTARG" ;;
    d) workdir="$OPTARG" ;;
    l) vexlorLog=1 ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
  esac
done

engine="$(realpath "$engine" 2>/dev/null || echo "$engine")"
if [ ! -x "$engine" ]; then
  echo "engine not found: $engine (build it first, or pass -e)" >&2
  exit 2
fi

# The tools live in /usr/games on Debian; install what is missing.
export PATH="$PATH:/usr/games"
missing=""
command -v xboard >/dev/null || missing="$missing xboard"
command -v xvfb-run >/dev/null || missing="$missing xvfb"
command -v polyglot >/dev/null || missing="$missing polyglot"
command -v fairymax >/dev/null || missing="$missing fairymax"
command -v phalanx >/dev/null || missing="$missing phalanx"
if [ -n "$missing" ]; then
  "$(dirname "$0")/install-deps.sh" $missing || exit 2
fi

[ -z "$workdir" ] && workdir="$(mktemp -d /tmp/uci-match.XXXXXX)"
mkdir -p "$workdir"
workdir="$(realpath "$workdir")"
problems="$workdir/problems.txt"
: > "$problems"

opponentCommand() {
  case "$1" in
    fairymax) echo "$(command -v fairymax)" ;;
    phalanx) echo "$(command -v phalanx) -l- -r0" ;;
    *) echo "unknown opponent $1" >&2; return 1 ;;
  esac
}

# xboard time-control arguments and a generous wall-clock limit per game.
controlArgs() {
  case "$1" in
    40/30) echo "-mps 40 -tc 0:30 -inc -1" ;;
    [0-9]*+[0-9]*)
      # Any BASE+INC in seconds: BASE must be whole seconds (xboard's -tc).
      local base="${1%%+*}" inc="${1#*+}"
      echo "-mps 0 -tc 0:$(printf %02d "$base") -inc $inc" ;;
    *) echo "unknown time control $1" >&2; return 1 ;;
  esac
}
secondsPerGame() {
  case "$1" in
    40/30) echo 360 ;;
    *) echo 120 ;;
  esac
}

totalWins=0; totalDraws=0; totalLosses=0; totalGames=0; totalOpponentForfeits=0

# Tallies one match PGN from Vexlor's side; problems go to $problems.
tallyMatch() {
  local label="$1" pgn="$2" debug="$3" expected="$4"
  local line
  line=$(awk -v label="$label" -v problems="$problems" '
    function finish() {
      if (result == "") return
      n++
      v = (white ~ /Vexlor/) ? "w" : ((black ~ /Vexlor/) ? "b" : "")
      if (result == "1/2-1/2") d++
      else if ((result == "1-0" && v == "w") || (result == "0-1" && v == "b")) w++
      else if (result == "1-0" || result == "0-1") l++
      else other++
      low = tolower(reason)
      lost = (result == "1-0" && v == "b") || (result == "0-1" && v == "w")
      # A time forfeit is Vexlor'"'"'s problem only when Vexlor lost it; the
      # opponent'"'"'s forfeits are counted apart.
      if (low ~ /forfeit|on time/ && !lost) opponentForfeits++
      else if (low ~ /illegal|crash|exit|disconnect|forfeit|on time|stall|abort/ || result == "*")
        printf "%s game %d (%s vs %s): %s %s\n", label, n, white, black, result, reason >> problems
      result = ""; reason = ""
    }
    /^\[White "/ { finish(); white = substr($0, 9, length($0) - 10) }
    /^\[Black "/ { black = substr($0, 9, length($0) - 10) }
    /^\[Result "/ { result = substr($0, 10, length($0) - 11) }
    /\{[^}]*\} *(1-0|0-1|1\/2-1\/2|\*) *$/ {
      match($0, /\{[^}]*\} *(1-0|0-1|1\/2-1\/2|\*) *$/)
      r = substr($0, RSTART, RLENGTH); sub(/\} .*/, "}", r); reason = r
    }
    END { finish(); printf "%d %d %d %d %d %d\n", n, w, d, l, other, opponentForfeits + 0 }
  ' "$pgn" 2>/dev/null)
  [ -z "$line" ] && line="0 0 0 0 0 0"
  set -- $line
  local n=$1 w=$2 d=$3 l=$4
  totalOpponentForfeits=$((totalOpponentForfeits + $6))
  if [ "$n" -lt "$expected" ]; then
    echo "$label: only $n of $expected games finished (stall or abort)" >> "$problems"
  fi
  # What the GUI saw of Vexlor (the "first" engine) beyond the PGN.
  if [ -f "$debug" ]; then
    grep -E "first.*(Illegal move|illegal move|exited|rror)|(Illegal move|illegal move|exited unexpectedly).*first" \
      "$debug" 2>/dev/null | head -5 | sed "s|^|$label: |" >> "$problems"
  fi
  printf "%-32s games %3d  +%-3d =%-3d -%-3d\n" "$label" "$n" "$w" "$d" "$l"
  totalGames=$((totalGames + n)); totalWins=$((totalWins + w))
  totalDraws=$((totalDraws + d)); totalLosses=$((totalLosses + l))
}

IFS=',' read -r -a opponentList <<< "$opponents"
IFS=',' read -r -a controlList <<< "$controls"
IFS=',' read -r -a ponderList <<< "$ponders"

echo "Vexlor: $engine"
echo "games and logs: $workdir"
for opponent in "${opponentList[@]}"; do
  for control in "${controlList[@]}"; do
    for ponder in "${ponderList[@]}"; do
      label="$opponent ${control} ponder-$ponder"
      dir="$workdir/${opponent}_${control//\//-}_ponder-$ponder"
      mkdir -p "$dir"
      [ "$vexlorLog" = 1 ] && printf '[Engine]\nLogLevel=127\n' > "$dir/vexlor.ini"
      opponentCmd="$(opponentCommand "$opponent")" || exit 2
      tcArgs="$(controlArgs "$control")" || exit 2
      ponderArg="-xponder"
      [ "$ponder" = "on" ] && ponderArg="-ponder"
      limit=$(( $(secondsPerGame "$control") * games + 60 ))
      # shellcheck disable=SC2086
      timeout "$limit" xvfb-run -a xboard \
        -fcp "$engine" -fd "$dir" -fUCI \
        -adapterCommand "$(command -v polyglot) -noini -ec \"%fcp\" -ed \"%fd\"" \
        -scp "$opponentCmd" -sd "$dir" \
        -matchGames "$games" -matchPause 200 $tcArgs $ponderArg \
        -autoCallFlag true -testLegality true -popupExitMessage false -noGUI \
        -soundMove "" -saveGameFile "$dir/games.pgn" \
        -debugMode true -nameOfDebugFile "$dir/xboard.debug" \
        > "$dir/xboard.out" 2>&1
      status=$?
      [ "$status" = 124 ] && echo "$label: match stalled (killed after $limit s)" >> "$problems"
      tallyMatch "$label" "$dir/games.pgn" "$dir/xboard.debug" "$games"
    done
  done
done

echo "total: $totalGames games, Vexlor +$totalWins =$totalDraws -$totalLosses (opponent lost on time: $totalOpponentForfeits)"
if [ -s "$problems" ]; then
  echo "problems:"
  cat "$problems"
  exit 1
fi
echo "problems: none"
exit 0
