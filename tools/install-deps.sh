#!/bin/sh
# Installs the Debian packages that are missing, and never removes one.
#
#   tools/install-deps.sh engine   what building the engine needs (tools/run.sh):
#                                  cmake, make, g++
#   tools/install-deps.sh tests    what tools/test-all.sh needs: the above, the
#                                  32-bit compiler (g++-multilib), GoogleTest
#                                  (libgtest-dev), clang-format, stockfish,
#                                  polyglot with gnuchess-book (Polyglot book
#                                  check), libfathom-dev with fathom (Syzygy
#                                  tablebases and their command-line prober),
#                                  and the cross set
#   tools/install-deps.sh cross    the cross builds and their emulators: mingw-w64
#                                  with wine (Windows x86-64), clang with the ARM64
#                                  binutils and libstdc++ and qemu-user-static
#                                  (Linux ARM64); also what tools/release.sh needs
#   tools/install-deps.sh PKG...   the packages named
#
# Packages already installed are left alone; when none is missing nothing
# runs. apt-get never removes a package here: when installing would remove
# one (g++-multilib and the cross compilers such as g++-aarch64-linux-gnu
# exclude each other), nothing is installed, the message names the packages
# that cannot be installed and what they would remove, and the status is 1.
# Every message and apt's own output go to standard error, so that a caller's
# standard output stays its own (tools/run.sh keeps it for the protocol).
exec >&2
engine="cmake make g++"
# ARM64 is compiled by clang (--target=aarch64-linux-gnu), not by Debian's
# g++-aarch64-linux-gnu, which cannot be installed beside g++-multilib.
cross="g++-mingw-w64-x86-64 wine wine64 qemu-user-static clang binutils-aarch64-linux-gnu libstdc++-12-dev-arm64-cross"
tests="$engine g++-multilib libgtest-dev stockfish clang-format polyglot gnuchess-book libfathom-dev fathom $cross"
case "${1:-}" in
  engine) pkgs=$engine ;;
  tests) pkgs=$tests ;;
  cross) pkgs="$engine $cross" ;;
  "") echo "usage: $0 engine|tests|cross|PACKAGE..."; exit 2 ;;
  *) pkgs="$*" ;;
esac

if ! command -v dpkg >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: no dpkg/apt-get (not Debian); make sure these are installed: $pkgs"
  exit 0
fi
missing=""
for p in $pkgs; do
  case $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) in
    *" installed") ;;
    *) missing="$missing $p" ;;
  esac
done
[ -z "$missing" ] && exit 0
missing=${missing# }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing packages: $missing; installing them needs root (apt-get install $missing)"
    exit 1
  fi
  SUDO=sudo
fi
echo "install-deps: missing $missing; installing with apt-get (no package will be removed)"
$SUDO apt-get update -qq || { echo "install-deps: apt-get update failed"; exit 1; }

# What apt would remove, from its simulation (no root needed, nothing changes).
removals() {
  apt-get -s install "$@" 2>/dev/null | sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ' | sed 's/ $//'
}
removed=$(removals $missing)
if [ -n "$removed" ]; then
  echo "install-deps: installing $missing would remove installed packages: $removed"
  for p in $missing; do
    r=$(removals "$p")
    [ -n "$r" ] && echo "install-deps:   $p cannot be installed without removing $r"
  done
  echo "install-deps: nothing installed; install or remove packages yourself to resolve the conflict"
  exit 1
fi
# --no-remove as well: apt then fails rather than remove anything the
# simulation did not foresee.
out=$(mktemp)
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-remove $missing >"$out" 2>&1
status=$?
cat "$out"
if [ $status -ne 0 ] && grep -q "remove is disabled" "$out"; then
  echo "install-deps: $missing cannot be installed without removing other packages; nothing installed"
elif [ $status -ne 0 ]; then
  echo "install-deps: apt-get could not install $missing (status $status, see above)"
fi
rm -f "$out"
[ $status -eq 0 ] || exit 1
