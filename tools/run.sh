#!/bin/sh
# Builds the engine in the default configuration (x86-64 with POPCNT) and
# starts it on standard input; it then waits for "uci" or "xboard".
# Arguments are passed on to the engine (e.g. tools/run.sh -help).
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target vexlor >&2
exec build/default/vexlor "$@"
