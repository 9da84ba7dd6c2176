#!/bin/sh
# Builds the engine and starts it on standard input; it then waits for "uci"
# or "xboard". Arguments are passed on to the engine (e.g. tools/run.sh -help).
#
# The profile-guided build (x86-64 with POPCNT, trained on the bench) is used
# when it can be built; its output goes to build/pgo.log. If any step of it
# fails, the plain default build is used instead, with a note on standard
# error. Standard output belongs to the protocol: build output never goes
# there.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
mkdir -p build
if { cmake --preset pgo && cmake --build --preset pgo -j "$jobs" --target vexlor; } >build/pgo.log 2>&1 &&
    [ -x build/pgo/vexlor ]; then
    exec build/pgo/vexlor "$@"
fi
echo "run.sh: the profile-guided build failed (see build/pgo.log); using the plain default build" >&2
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target vexlor >&2
exec build/default/vexlor "$@"
