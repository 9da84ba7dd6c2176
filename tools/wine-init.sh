#!/bin/sh
# Makes the wine prefix (WINEPREFIX, default ~/.wine) once, quietly, before
# anything runs Windows programs under wine: the first start of wine would
# otherwise create it in the middle of a build or a test, with its messages
# on standard error and a time-out risk. Needs no X display (DISPLAY is
# cleared) and asks for no Mono or Gecko download. Does nothing when the
# prefix exists; exits 1 when wine is missing or the prefix cannot be made.
prefix="${WINEPREFIX:-$HOME/.wine}"
[ -f "$prefix/system.reg" ] && exit 0
if ! command -v wineboot >/dev/null 2>&1; then
  echo "wine-init: wine is not installed (tools/install-deps.sh cross)" >&2
  exit 1
fi
echo "wine-init: creating the wine prefix $prefix" >&2
env -u DISPLAY WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
# wineboot returns before wineserver has written everything.
env WINEDEBUG=-all wineserver -w
if [ ! -f "$prefix/system.reg" ]; then
  echo "wine-init: wineboot did not create $prefix" >&2
  exit 1
fi
