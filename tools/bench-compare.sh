#!/bin/sh
# Compares the bench speed of two engine builds:
#   tools/bench-compare.sh OLD_EXE NEW_EXE [RUNS]
# Runs "EXE bench" RUNS times each (default 5), alternating old and new so
# that a busy machine slows both alike, prints every run's nodes per
# second, both medians and new/old. Fails when either build ends abnormally
# or the two search a different number of nodes (Bench: line): a speed
# figure is only worth comparing for the same search.
set -u

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 OLD_EXE NEW_EXE [RUNS=5]" >&2
    exit 2
fi
old=$1
new=$2
runs=${3:-5}
case $runs in
'' | *[!0-9]*) echo "$0: RUNS must be a positive number" >&2; exit 2 ;;
esac
if [ "$runs" -lt 1 ]; then
    echo "$0: RUNS must be a positive number" >&2
    exit 2
fi
for exe in "$old" "$new"; do
    if [ ! -x "$exe" ]; then
        echo "$0: $exe is not an executable" >&2
        exit 2
    fi
done

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

# One bench run of $1; appends its nps to $2 and checks its signature
# against the first one seen. The bench mode ends with status 1 by design,
# so the status is not a failure sign; the last "<n> nodes <nps> nps" line is.
signature=""
run_one() {
    out=$("$1" bench 2>"$work/stderr")
    sig=$(printf '%s\n' "$out" | sed -n 's/^Bench: \([0-9][0-9]*\)$/\1/p' | tail -n 1)
    nps=$(printf '%s\n' "$out" | sed -n 's/^[0-9][0-9]* nodes \([0-9][0-9]*\) nps$/\1/p' | tail -n 1)
    if [ -z "$sig" ] || [ -z "$nps" ]; then
        echo "$0: $1 bench gave no Bench:/nps lines:" >&2
        printf '%s\n' "$out" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    if [ -z "$signature" ]; then
        signature=$sig
    elif [ "$sig" != "$signature" ]; then
        echo "$0: signatures differ: Bench: $signature, but $1 gives Bench: $sig" >&2
        exit 1
    fi
    echo "$nps" >>"$2"
    printf '%-4s run %2d  %10s nps\n' "$3" "$4" "$nps"
}

i=1
while [ "$i" -le "$runs" ]; do
    run_one "$old" "$work/old" old "$i"
    run_one "$new" "$work/new" new "$i"
    i=$((i + 1))
done

# Median of the numbers in file $1 (mean of the middle two for an even count).
median() {
    sort -n "$1" | awk '{ v[NR] = $1 } END {
        if (NR % 2) printf "%d", v[(NR + 1) / 2];
        else printf "%d", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
old_median=$(median "$work/old")
new_median=$(median "$work/new")
echo "Bench: $signature (both)"
echo "old median $old_median nps  ($old)"
echo "new median $new_median nps  ($new)"
awk -v o="$old_median" -v n="$new_median" 'BEGIN { printf "ratio new/old %.3f\n", n / o }'
