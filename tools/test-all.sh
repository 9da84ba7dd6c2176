#!/bin/sh
# Checks the source layout (tools/check-format.sh; VEXLOR_SKIP_FORMAT=1 leaves
# this out), then builds and tests every configuration: x86-64 with POPCNT,
# without it, 32-bit x86, the debug build with assertions, and the
# AddressSanitizer/UBSan build (assertions on as well), the
# ThreadSanitizer build running the multi-threaded search tests, and the
# cross builds with their tests under an emulator: Windows x86-64 with and
# without POPCNT under wine (the wine prefix is made first, quietly and
# without an X display, and one wine server is kept running through each of
# these presets' build and tests: tools/wine-init.sh --persistent tells why),
# Linux ARM64 under
# qemu-aarch64-static. Each cross preset runs its whole suite: measured on
# the 2-core build machine under load (load average 2-4, no compiler cache),
# configure+build and ctest took 131 s + 106 s for arm64 and 223 s + 124 s
# for windows, 157 s + 149 s for windows-plain, some 16 minutes together on
# top of the native presets' 19, well inside CI's 90. Every preset is built
# and tested even when an earlier one fails; the summary at the end names the
# failures and the exit status is nonzero if there was any.
# VEXLOR_PRESETS="default sanitize" chooses other presets. Then every fuzz target
# makes a fixed, seeded series of executions (tools/fuzz.sh; VEXLOR_SKIP_FUZZ=1
# leaves this out).
set -e
cd "$(dirname "$0")/.."
wineServer=0
stopWineServer() {
  if [ "$wineServer" = 1 ]; then
    env WINEDEBUG=-all wineserver -k 2>/dev/null || true
    env WINEDEBUG=-all wineserver -w 2>/dev/null || true
    wineServer=0
  fi
}
trap stopWineServer EXIT
tools/install-deps.sh tests
jobs=$(nproc)
failed=""
failedTests=""
if [ "${VEXLOR_SKIP_FORMAT:-0}" != 1 ]; then
  echo "=== format ==="
  tools/check-format.sh || failed="$failed format"
fi
for preset in ${VEXLOR_PRESETS:-default nopopcnt x86-32 debug sanitize tsan windows windows-plain arm64}; do
  echo "=== $preset ==="
  case $preset in
    windows*)
      if ! tools/wine-init.sh --persistent; then
        failed="$failed $preset(wine)"; continue
      fi
      wineServer=1 ;;
  esac
  if ! cmake --preset "$preset" >/dev/null; then
    failed="$failed $preset(configure)"; continue
  fi
  if ! cmake --build --preset "$preset" -j "$jobs"; then
    failed="$failed $preset(build)"; continue
  fi
  if ! ctest --preset "$preset" -j "$jobs" --output-on-failure; then
    failed="$failed $preset(tests)"
    # The names go into the summary too: CI keeps only the end of the log.
    list="build/$preset/Testing/Temporary/LastTestsFailed.log"
    [ -f "$list" ] && failedTests="$failedTests
$preset: $(cut -d: -f2- "$list" | tr '\n' ' ')"
  fi
  stopWineServer
done
if [ "${VEXLOR_SKIP_FUZZ:-0}" != 1 ]; then
  echo "=== fuzz ==="
  VEXLOR_FUZZ_RUNS=10000 tools/fuzz.sh 150 || failed="$failed fuzz"
fi
echo "=== summary ==="
if [ -n "$failed" ]; then
  echo "FAILED:$failed"
  [ -n "$failedTests" ] && echo "failed tests:$failedTests"
  exit 1
fi
echo "all presets built and passed their tests"
