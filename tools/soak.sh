#!/bin/bash
# Soak run: many fast games through real clients, half over UCI (polyglot
# adapter) and half over XBoard, and within each protocol half with the
# release build and half with the AddressSanitizer+UBSan build. Reports the
# tallies of the match scripts plus every sanitizer report the engine wrote.
#
# Usage: tools/soak.sh [games]     (default 1000; the release and sanitizer
#                                   builds must exist: cmake --build --preset
#                                   default / sanitize)
# Exit status: 0 when no game and no sanitizer run showed a fault.
set -u
cd "$(dirname "$0")/.."
games=${1:-1000}
release=build/default/vexlor
sanitized=build/sanitize/vexlor
for binary in "$release" "$sanitized"; do
  [ -x "$binary" ] || { echo "missing $binary: build the default and sanitize presets first"; exit 2; }
done
work=$(mktemp -d /tmp/vexlor-soak.XXXXXX)
mkdir -p "$work/sanitizer" "$work/bin"
# Play with copies, so rebuilding during a long soak changes nothing.
cp "$release" "$work/bin/vexlor" && cp "$sanitized" "$work/bin/vexlor-sanitize" || exit 2
release="$work/bin/vexlor"
sanitized="$work/bin/vexlor-sanitize"
# Sanitizer reports go to files, since the GUI swallows the engine's stderr.
export ASAN_OPTIONS="log_path=$work/sanitizer/asan:detect_leaks=0"
export UBSAN_OPTIONS="log_path=$work/sanitizer/ubsan:print_stacktrace=1"

quarter=$((games / 4))
# uci-match.sh plays 4 matches here (2 opponents x ponder on/off), each
# with an even number of games, together at least a quarter.
perMatch=$(( (quarter + 7) / 8 * 2 ))
[ "$perMatch" -lt 2 ] && perMatch=2
failed=0
run() {
  echo "=== $*"
  "$@" || failed=1
}
run tools/uci-match.sh -e "$release" -g "$perMatch" -t 1+0.02 -d "$work/uci-release"
run tools/uci-match.sh -e "$sanitized" -g "$perMatch" -t 1+0.02 -d "$work/uci-sanitize"
run tools/xboard-match.sh -e "$release" -n "$quarter" -t 2 -w "$work/xboard-release"
run tools/xboard-match.sh -e "$sanitized" -n "$quarter" -t 2 -w "$work/xboard-sanitize"

reports=$(ls "$work/sanitizer" | wc -l)
echo "sanitizer reports: $reports (in $work/sanitizer)"
[ "$reports" -eq 0 ] || { failed=1; head -20 "$work"/sanitizer/* ; }
echo "soak files: $work"
exit $failed
