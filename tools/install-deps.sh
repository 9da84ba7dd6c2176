#!/bin/sh
# Installs the Debian packages the build, the tests, the format check and the
# Polyglot book check (polyglot, gnuchess-book) need
# (skips what is there).
set -e
pkgs="cmake g++ g++-multilib libgtest-dev stockfish clang-format polyglot gnuchess-book"
missing=""
for p in $pkgs; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
