#!/bin/sh
# Makes the wine prefix (WINEPREFIX, default ~/.wine) once, quietly, before
# anything runs Windows programs under wine: the first start of wine would
# otherwise create it in the middle of a build or a test, with its messages
# on standard error and a time-out risk. Needs no X display (DISPLAY is
# cleared) and asks for no Mono or Gecko download. Does nothing when the
# prefix exists; exits 1 when wine is missing or the prefix cannot be made.
#
# --persistent also starts a wine server that stays until `wineserver -k`,
# with Windows' own service processes already running and their output on
# /dev/null. For test runs that start hundreds of wine processes:
#  - A server that shuts down when its last process ends races the next
#    process that starts: that one now and then dies at once with "wine
#    client error:0: recvmsg: Connection reset by peer" (exit status 1, no
#    output), which fails whichever test it was (seen here in about one
#    run of the Windows suite in four).
#  - The service processes that the first wine process of a server starts
#    inherit that process's standard output and keep it open: a test whose
#    output ctest reads through a pipe would wait for them (one test took
#    52 s that way).
prefix="${WINEPREFIX:-$HOME/.wine}"
if ! command -v wineboot >/dev/null 2>&1; then
  echo "wine-init: wine is not installed (tools/install-deps.sh cross)" >&2
  exit 1
fi
if [ ! -f "$prefix/system.reg" ]; then
  echo "wine-init: creating the wine prefix $prefix" >&2
  env -u DISPLAY WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  # wineboot returns before wineserver has written everything.
  env WINEDEBUG=-all wineserver -w
  if [ ! -f "$prefix/system.reg" ]; then
    echo "wine-init: wineboot did not create $prefix" >&2
    exit 1
  fi
fi
if [ "${1:-}" = --persistent ]; then
  # Status 2: a server runs already for this prefix, and is used as it is.
  env WINEDEBUG=-all wineserver -p </dev/null >/dev/null 2>&1
  status=$?
  if [ $status != 0 ] && [ $status != 2 ]; then
    echo "wine-init: the wine server did not start (status $status)" >&2
    exit 1
  fi
  if ! env -u DISPLAY WINEDEBUG=-all wine cmd /c exit </dev/null >/dev/null 2>&1; then
    echo "wine-init: wine cannot run a program in $prefix" >&2
    exit 1
  fi
fi
