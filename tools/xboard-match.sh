#!/bin/bash
# Whole games of Vexlor under the real XBoard GUI (match mode, no display
# needed: xvfb-run) against Fairy-Max and Phalanx, in conventional and
# incremental time controls, with pondering on and off. Prints the tally of
# every configuration and any illegal move, crash, time forfeit or stall.
#
# Usage: tools/xboard-match.sh [-n games] [-e engine] [-o "opponents"] [-w workdir] [-t seconds] [-c cores]
#   -n  total number of games, spread over the configurations (default 16)
#   -e  the Vexlor binary (default build/vexlor, else the first build-*/vexlor)
#   -o  opponents among fairymax and phalanx (default "fairymax phalanx")
#   -w  folder for PGN files and XBoard debug logs (default a fresh /tmp folder)
#   -t  base time of the conventional control (40 moves) in seconds (default
#       10; the incremental control uses half of it plus a fiftieth a move)
#   -c  search threads XBoard gives the engines ("cores N", default 1)
# Exit status: 0 when no game showed a fault, 1 otherwise, 2 on a usage or
# set-up error.
set -u

games=16
engine=""
opponents="fairymax phalanx"
workdir=""
baseSeconds=10
cores=1
while getopts "n:e:o:w:t:c:h" option; do
    case $option in
        n) games=$OPTARG ;;
        e) engine=$OPTARG ;;
        o) opponents=$OPTARG ;;
        w) workdir=$OPTARG ;;
        t) baseSeconds=$OPTARG ;;
        c) cores=$OPTARG ;;
        *) sed -n '2,15p' "$0"; exit 2 ;;
    esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$engine" ]; then
    for candidate in "$root"/build/vexlor "$root"/build-*/vexlor; do
        [ -x "$candidate" ] && { engine=$candidate; break; }
    done
fi
[ -n "$engine" ] && [ -x "$engine" ] || { echo "no Vexlor binary (use -e)"; exit 2; }
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")

# The GUI, the virtual display and the opponents come from Debian packages.
need=""
command -v xvfb-run >/dev/null || need="$need xvfb"
[ -x /usr/games/xboard ] || need="$need xboard"
for opponent in $opponents; do
    [ -x /usr/games/$opponent ] || need="$need $opponent"
done
if [ -n "$need" ]; then
    "$root/tools/install-deps.sh" $need || { echo "could not install$need"; exit 2; }
fi

[ -n "$workdir" ] || workdir=$(mktemp -d /tmp/xboard-match.XXXXXX)
mkdir -p "$workdir"
workdir=$(cd "$workdir" && pwd)

# Openings, each played twice in a row (XBoard alternates the colours), in
# turn, so that deterministic engines do not repeat the same game. XBoard
# reads the next game of the file for every match game (-lgi -1) and does not
# wrap around, so the file holds one entry per game.
openings=(
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6"
    "1. d4 d5 2. c4 e6 3. Nc3 Nf6"
    "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6"
    "1. e4 e6 2. d4 d5 3. Nc3 Bb4"
    "1. d4 Nf6 2. c4 g6 3. Nc3 Bg7 4. e4 d6"
    "1. e4 c6 2. d4 d5 3. Nc3 dxe4 4. Nxe4 Bf5"
    "1. c4 e5 2. Nc3 Nf6 3. g3 d5"
    "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6"
    "1. d4 d5 2. c4 c6 3. Nf3 Nf6 4. Nc3 dxc4"
    "1. e4 d5 2. exd5 Qxd5 3. Nc3 Qa5"
    "1. Nf3 d5 2. g3 Nf6 3. Bg2 e6"
    "1. e4 e5 2. f4 exf4 3. Nf3 g5"
)
writeOpenings() {  # file, number of games
    : > "$1"
    for ((game = 0; game < $2; game++)); do
        printf '[Event "%d"]\n\n%s *\n\n' "$game" "${openings[$(( (game / 2) % ${#openings[@]} ))]}" >> "$1"
    done
}

# Configurations: opponent x time control x pondering.
configs=()
half=$(awk "BEGIN { print int($baseSeconds / 2) }")
increment=$(awk "BEGIN { print $baseSeconds / 50 }")
for opponent in $opponents; do
    for control in "conventional" "incremental"; do
        for ponder in "ponder" "noponder"; do
            configs+=("$opponent $control $ponder")
        done
    done
done
perConfig=$(( (games + ${#configs[@]} - 1) / ${#configs[@]} ))
perConfig=$(( perConfig + perConfig % 2 ))  # both colours equally
writeOpenings "$workdir/openings.pgn" "$perConfig"

faults=0
totalWins=0; totalLosses=0; totalDraws=0; totalGames=0
printf "%-9s %-12s %-8s %5s %5s %5s %5s  %s\n" opponent control ponder games win loss draw faults
for config in "${configs[@]}"; do
    set -- $config
    opponent=$1 control=$2 ponder=$3
    tag="$opponent-$control-$ponder"
    pgn="$workdir/$tag.pgn"
    debug="$workdir/$tag.debug"
    rm -f "$pgn" "$debug"
    if [ "$control" = conventional ]; then
        timeArgs=(-tc "0:$(printf %02d "$baseSeconds")" -mps 40)
    else
        timeArgs=(-tc "0:$(printf %02d "$half")" -inc "$increment")
    fi
    if [ "$ponder" = ponder ]; then ponderArg=-ponder; else ponderArg=-xponder; fi
    mkdir -p "$workdir/$tag.first" "$workdir/$tag.second"
    # A stalled engine is flagged by XBoard (autoflag); a stalled GUI is
    # ended by the time-out and counted as a stall.
    limit=$(( perConfig * (baseSeconds * 3 + 20) + 60 ))
    timeout "$limit" xvfb-run -a /usr/games/xboard -noGUI -mm -mg "$perConfig" -matchPause 200 -xexit -autoflag \
        -fcp "$engine" -fd "$workdir/$tag.first" \
        -scp "/usr/games/$opponent" -sd "$workdir/$tag.second" \
        "${timeArgs[@]}" "$ponderArg" -smpCores "$cores" \
        -lgf "$workdir/openings.pgn" -lgi -1 \
        -sgf "$pgn" -debug -nameOfDebugFile "$debug" \
        > "$workdir/$tag.out" 2>&1
    status=$?

    # Tally from Vexlor's side, and the ways a game can go wrong for it.
    read -r played wins losses draws <<< "$(awk '
        /^\[White / { white = ($0 ~ /Vexlor/) }
        /^\[Result / {
            n++
            if ($0 ~ /"1-0"/) { if (white) w++; else l++ }
            else if ($0 ~ /"0-1"/) { if (white) l++; else w++ }
            else if ($0 ~ /"1\/2-1\/2"/) d++
        }
        END { printf "%d %d %d %d\n", n, w, l, d }' "$pgn" 2>/dev/null || echo "0 0 0 0")"
    problems=""
    [ "$status" -eq 124 ] && problems="$problems stall(GUI time-out)"
    [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && problems="$problems xboard-exit-$status"
    [ "${played:-0}" -lt "$perConfig" ] && problems="$problems missing-games($played/$perConfig)"
    illegal=$(grep -c "<first : Illegal move" "$debug" 2>/dev/null)
    [ "${illegal:-0}" -gt 0 ] && problems="$problems engine-rejected-gui-move($illegal)"
    # XBoard's termination comments that name Vexlor's fault.
    while IFS= read -r comment; do
        problems="$problems [$comment]"
    done < <(awk '
        /^\[White / { white = ($0 ~ /Vexlor/) }
        /\{[^}]*\} *(1-0|0-1|1\/2-1\/2|\*) *$/ {
            comment = $0
            sub(/^.*\{/, "{", comment)
            lost = (comment ~ /1-0 *$/ && !white) || (comment ~ /0-1 *$/ && white)
            if (comment ~ /[Ii]llegal|exit|crash|[Ff]orfeit|time|disconnect|stall|[Ff]alse/ && (comment ~ /Vexlor/ || lost))
                print comment
        }' "$pgn" 2>/dev/null)
    grep -q "first chess program.*exited\|Vexlor.*exited unexpectedly" "$workdir/$tag.out" "$debug" 2>/dev/null &&
        problems="$problems crash"
    [ -n "$problems" ] && faults=$((faults + 1))
    printf "%-9s %-12s %-8s %5d %5d %5d %5d %s\n" "$opponent" "$control" "$ponder" \
        "${played:-0}" "${wins:-0}" "${losses:-0}" "${draws:-0}" "${problems:- none}"
    totalGames=$((totalGames + ${played:-0})); totalWins=$((totalWins + ${wins:-0}))
    totalLosses=$((totalLosses + ${losses:-0})); totalDraws=$((totalDraws + ${draws:-0}))
done
echo "total: $totalGames games, Vexlor +$totalWins -$totalLosses =$totalDraws; configurations with faults: $faults"
echo "PGN files and XBoard debug logs: $workdir"
[ "$faults" -eq 0 ]
