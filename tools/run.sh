#!/bin/sh
# Builds the engine and starts it on standard input; it then waits for "uci"
# or "xboard". Arguments are passed on to the engine (e.g. tools/run.sh -help).
#
# Installs only what building the engine needs, when it is missing
# (tools/install-deps.sh engine: cmake, make, g++; it never removes a
# package). The profile-guided build (preset pgo: x86-64 with POPCNT, an
# instrumented engine trained on the bench, then the engine compiled with
# that profile) is used when it can be built; if any step of it fails, the
# plain default-preset build in build/plain instead. Neither builds the tests,
# so GoogleTest is not needed (the developers' build/default is left alone).
#
# The engine chosen is copied to build/vexlor with its opening book
# build/vexlorbook-11.bin beside it, and started with build/ as its working
# directory: the place to register in a GUI, where the engine finds its book
# and vexlor.ini and writes its log. Relative file names given as arguments
# are taken from there too (tools/run.sh -perft 5 -fen ..., or
# tools/run.sh -perftsuite ../tests/data/perftsuite.epd 4).
#
# The first build takes about 3 minutes on a 2-core machine shared with
# other builds (75 s of processor time), plus any package install; later
# runs rebuild only what changed. Progress goes to standard error, a line per
# step with the time since the start; compiler output goes to build/pgo.log
# (build/plain.log). Standard output belongs to the protocol: only the
# engine writes there.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
start=$(date +%s)
say() {
  t=$(($(date +%s) - start))
  printf 'run.sh [%d:%02d] %s\n' $((t / 60)) $((t % 60)) "$*" >&2
}

say "checking the build tools (cmake, make, g++)"
tools/install-deps.sh engine || { say "cannot build without them"; exit 1; }
jobs=$(nproc)
mkdir -p build

# step DESCRIPTION COMMAND...: one stage of a build, its output in $log.
step() {
  what=$1
  shift
  say "$what"
  "$@" >>"$log" 2>&1
}

first=""
[ -d build/pgo ] || first="; the first build takes about 3 minutes on 2 cores"
log=build/pgo.log
: >"$log"
dir=""
if step "configuring the profile-guided build in build/pgo (compiler output: build/pgo.log$first)" \
    cmake --preset pgo -DBUILD_TESTING=OFF &&
  step "building the instrumented engine (1/3)" \
    cmake --build --preset pgo -j "$jobs" --target vexlor_pgo_instrumented &&
  step "training the profile: one bench run of the instrumented engine (2/3)" \
    cmake --build --preset pgo --target vexlor_pgo_profile &&
  step "building the engine with the profile (3/3)" \
    cmake --build --preset pgo -j "$jobs" --target vexlor &&
  [ -x build/pgo/vexlor ] && [ -f build/pgo/vexlorbook-11.bin ]; then
  dir=build/pgo
else
  say "the profile-guided build failed at this step: $what (see build/pgo.log); using the plain default build"
  log=build/plain.log
  : >"$log"
  if step "configuring the plain build in build/plain (compiler output: build/plain.log)" \
      cmake --preset default -B build/plain -DBUILD_TESTING=OFF &&
    step "building the engine" cmake --build build/plain -j "$jobs" --target vexlor &&
    [ -x build/plain/vexlor ] && [ -f build/plain/vexlorbook-11.bin ]; then
    dir=build/plain
  else
    say "the build failed at this step: $what; the end of build/plain.log:"
    tail -n 30 build/plain.log >&2
    exit 1
  fi
fi

# Copied, then renamed over the old files: a GUI may be running the old
# engine, and a half-written file is never seen.
for f in vexlor vexlorbook-11.bin; do
  cp -p "$dir/$f" "build/.$f.new"
  mv -f "build/.$f.new" "build/$f"
done
say "engine ready: $root/build/vexlor (from $dir), its book $root/build/vexlorbook-11.bin beside it"
say "starting it in $root/build; it waits for \"uci\" or \"xboard\""
cd build
exec ./vexlor "$@"
