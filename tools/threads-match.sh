#!/bin/sh
# Plays Vexlor with several search threads against Vexlor with one, under
# cutechess-cli, and prints cutechess-cli's tally with its Elo estimate and
# error bars, plus any illegal move, time loss, crash or stall it reports.
# Openings: the first 8 plies of the games of book/games.pgn, in random
# order, each played with both colours.
#
# Usage: tools/threads-match.sh CUTECHESS [ENGINE] [GAMES=400] [THREADS=2] [TC=10+0.1] [PONDER=off]
#   CUTECHESS  the cutechess-cli binary
#   ENGINE     the vexlor binary (default build/default/vexlor)
#   PONDER     on: both engines ponder (concurrency 1 all the same)
# Games and the log go to a new folder under /tmp, named at the end.
set -u
cd "$(dirname "$0")/.."
cutechess=${1:?usage: tools/threads-match.sh CUTECHESS [ENGINE] [GAMES] [THREADS] [TC] [PONDER]}
engine=$(realpath "${2:-build/default/vexlor}")
games=${3:-400}
threads=${4:-2}
tc=${5:-10+0.1}
ponder=${6:-off}
out=$(mktemp -d /tmp/threads-match.XXXXXX)
pgn=$(realpath book/games.pgn)
ponderFlag=""
[ "$ponder" = on ] && ponderFlag="ponder"

"$cutechess" \
  -engine name="vexlor-t$threads" cmd="$engine" dir="$out" proto=uci option.Threads="$threads" \
  -engine name=vexlor-t1 cmd="$engine" dir="$out" proto=uci option.Threads=1 \
  -each tc="$tc" option.Hash=64 $ponderFlag \
  -openings file="$pgn" format=pgn order=random plies=8 -repeat -games 2 -rounds $((games / 2)) \
  -concurrency 1 -recover -draw movenumber=40 movecount=8 score=10 -resign movecount=4 score=1000 \
  -pgnout "$out/games.pgn" >"$out/cutechess.log" 2>&1
status=$?
grep -E "^Score of|^Elo difference|^Finished match" "$out/cutechess.log" | tail -3
grep -ciE "illegal|forfeit|loses on time|disconnect|stall|crash" "$out/games.pgn" "$out/cutechess.log" |
  sed 's/^/problems: /'
echo "games and log: $out"
exit $status
