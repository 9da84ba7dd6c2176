#!/bin/sh
# Builds the libFuzzer targets (preset "fuzz", clang with ASan+UBSan) and runs
# each for the given number of seconds (default 30), starting from the seed
# corpora in tests/fuzz/corpus. Prints executions and coverage per target and
# exits non-zero if any target found a crash, leak or sanitizer report.
# Usage: tools/fuzz.sh [seconds] [target...]
# With VEXLOR_FUZZ_RUNS=N each target instead makes N executions from a fixed
# seed (at most the given seconds), so the run is the same on every machine:
# that is the form CI uses.
# With VEXLOR_FUZZ_WORK=DIR the corpora, logs and crash inputs are kept in DIR,
# so long campaigns can be split over several runs and carry on where they
# stopped.
set -e
cd "$(dirname "$0")/.."
seconds=${1:-30}
[ $# -gt 0 ] && shift
targets=${*:-"fen movetext ini book pgn epd uci xboard"}
tools/install-deps.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null
work=${VEXLOR_FUZZ_WORK:-$(mktemp -d /tmp/vexlor-fuzz.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
failed=0
for t in $targets; do
  mkdir -p "$work/$t" "$work/$t-artifacts"
  log="$work/$t.$(date +%s).log"
  limits="-max_total_time=$seconds"
  [ -n "${VEXLOR_FUZZ_RUNS:-}" ] && limits="$limits -runs=$VEXLOR_FUZZ_RUNS -seed=1"
  if build/fuzz/tests/fuzz/fuzz_$t $limits -timeout=20 -rss_limit_mb=4096 \
       -close_fd_mask=1 -artifact_prefix="$work/$t-artifacts/" \
       "$work/$t" "$PWD/tests/fuzz/corpus/$t" >"$log" 2>&1; then
    echo "fuzz_$t: ok, $(grep -E '^#[0-9]+.*DONE' "$log" | sed 's/ *DONE */ /')"
  else
    failed=1
    echo "fuzz_$t: FAILED (log $log, inputs in $work/$t-artifacts)"
    grep -E 'ERROR|runtime error|SUMMARY' "$log" | head -5
  fi
done
exit $failed
