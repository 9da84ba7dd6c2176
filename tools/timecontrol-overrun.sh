#!/bin/sh
# Measures how far clock-mode searches run past their budget: 200 searches
# with a 1 s budget (bench_timecontrol), then the same with a fixed move time
# of 1 s, where every search ends on the hard limit. Target: worst overrun
# at most 20 ms. Usage: tools/timecontrol-overrun.sh [build-dir] [searches]
set -e
cd "$(dirname "$0")/.."
build=${1:-build/default}
searches=${2:-200}
if [ ! -x "$build/bench_timecontrol" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target bench_timecontrol -j "$(nproc)" >/dev/null
fi
echo "=== clock mode, $searches searches ==="
"$build/bench_timecontrol" "$searches" 3 | tail -3
echo "=== move time 1 s, $searches searches ==="
"$build/bench_timecontrol" "$searches" 2 | tail -3
