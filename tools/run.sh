#!/bin/sh
# Builds the default configuration and starts the engine on standard input.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec build/default/vexlor "$@"
