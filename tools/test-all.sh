#!/bin/sh
# Builds and tests every configuration: x86-64 with POPCNT, without it,
# 32-bit x86, and the AddressSanitizer/UBSan build.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
for preset in ${VEXLOR_PRESETS:-default nopopcnt x86-32 sanitize}; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
