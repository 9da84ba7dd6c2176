#!/bin/sh
# Builds every binary users download into dist/, checks each by running its
# bench, and writes dist/SHA256SUMS:
#
#   vexlor-<version>-linux-x86-64-popcnt       x86-64 with POPCNT (preset default)
#   vexlor-<version>-linux-x86-64              x86-64 without POPCNT (nopopcnt)
#   vexlor-<version>-linux-x86-32              32-bit x86 (x86-32)
#   vexlor-<version>-windows-x86-64-popcnt.exe Windows x86-64 with POPCNT (windows)
#   vexlor-<version>-windows-x86-64.exe        Windows x86-64 without POPCNT (windows-plain)
#   vexlor-<version>-linux-arm64               Linux ARM64, Android/Termux too (arm64)
#   vexlorbook-11.bin                          the default opening book
#
# The version is the engine's own (src/base/identity.h), which must agree
# with the CMake project version. Every binary is linked statically and
# stripped: the Linux ones then run on any distribution, old or new, and on
# Android, whatever its C and C++ libraries; the Windows ones need no DLL
# beside them. Each is built in build/release/<target> from its preset with
# -DBUILD_TESTING=OFF and without Syzygy support (-DVEXLOR_SYZYGY=OFF: the
# tablebase library is a shared library only).
#
# The engine opens its book in its working directory under the name
# vexlorbook-11.bin, so one book serves every binary: a user keeps the binary
# and the book in one folder and starts the engine there (a GUI's "working
# directory" setting). Every build writes that book with its own engine
# (the Windows and ARM64 ones under wine and qemu); the books must be
# byte-identical, and so must be every binary's bench signature with
# tests/bench.expected. The cross builds' programs run under wine and
# qemu-aarch64-static (tools/install-deps.sh cross installs them).
#
#   tools/release.sh [TARGET...]   all targets, or those named (e.g. linux-arm64)
#
# Prints one line per binary (name, size, bench signature) and exits nonzero
# when a build fails, a signature differs, or the books differ.
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
version=$(sed -n 's/.*EngineVersion\[\] = "\([^"]*\)".*/\1/p' src/base/identity.h)
cmake_version=$(sed -n 's/^project(vexlor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ -z "$version" ] || [ "$version" != "$cmake_version" ]; then
  echo "release: the engine's version ($version, src/base/identity.h) and CMake's ($cmake_version) differ" >&2
  exit 1
fi
expected=$(tr -d ' \n' <tests/bench.expected)
jobs=$(nproc)
dist="$root/dist"
book=vexlorbook-11.bin

# target preset file-suffix runner
targets="linux-x86-64-popcnt:default::
linux-x86-64:nopopcnt::
linux-x86-32:x86-32::
windows-x86-64-popcnt:windows:.exe:wine
windows-x86-64:windows-plain:.exe:wine
linux-arm64:arm64::qemu-aarch64-static"

chosen="$*"
failed=""
report=""
rm -rf "$dist"
mkdir -p "$dist" "$root/build/release"
if [ -z "$chosen" ] || echo "$chosen" | grep -q windows; then
  tools/wine-init.sh || failed="$failed wine-prefix"
fi

for line in $targets; do
  target=${line%%:*}; rest=${line#*:}
  preset=${rest%%:*}; rest=${rest#*:}
  suffix=${rest%%:*}; runner=${rest#*:}
  if [ -n "$chosen" ] && ! echo " $chosen " | grep -q " $target "; then continue; fi
  build="$root/build/release/$target"
  name="vexlor-$version-$target$suffix"
  echo "=== $name (preset $preset) ===" >&2
  if ! cmake --preset "$preset" -B "$build" --no-warn-unused-cli -DBUILD_TESTING=OFF -DVEXLOR_SYZYGY=OFF \
      -DCMAKE_EXE_LINKER_FLAGS="-static -s" >"$build.configure.log" 2>&1; then
    cat "$build.configure.log" >&2
    failed="$failed $target(configure)"; continue
  fi
  if ! cmake --build "$build" --target vexlor -j "$jobs" >"$build.build.log" 2>&1; then
    tail -40 "$build.build.log" >&2
    failed="$failed $target(build)"; continue
  fi
  exe="$build/vexlor$suffix"
  cp "$exe" "$dist/$name" || { failed="$failed $target(copy)"; continue; }
  if [ ! -f "$dist/$book" ]; then
    cp "$build/$book" "$dist/$book"
  elif ! cmp -s "$build/$book" "$dist/$book"; then
    echo "release: $target wrote a different $book" >&2
    failed="$failed $target(book)"
  fi
  # The bench of the copy users get, natively or under its emulator.
  case $runner in
    wine) output=$(cd "$dist" && env WINEDEBUG=-all wine "./$name" bench 2>&1) ;;
    "") output=$(cd "$dist" && "./$name" bench 2>&1) ;;
    *) output=$(cd "$dist" && "$runner" "./$name" bench 2>&1) ;;
  esac
  signature=$(printf '%s\n' "$output" | sed -n 's/^Bench: \([0-9]*\).*/\1/p' | tail -1)
  size=$(wc -c <"$dist/$name" | tr -d ' ')
  report="$report$(printf '%-44s %9s bytes  Bench: %s' "$name" "$size" "${signature:-none}")
"
  if [ "$signature" != "$expected" ]; then
    printf '%s\n' "$output" | tail -5 >&2
    echo "release: $name: bench signature ${signature:-missing}, expected $expected" >&2
    failed="$failed $target(signature)"
  fi
done

if [ -f "$dist/$book" ]; then
  report="$report$(printf '%-44s %9s bytes' "$book" "$(wc -c <"$dist/$book" | tr -d ' ')")
"
fi
(cd "$dist" && sha256sum -- * >SHA256SUMS.tmp && mv SHA256SUMS.tmp SHA256SUMS)
echo "=== dist/ (version $version, expected Bench: $expected) ==="
printf '%s' "$report"
if [ -n "$failed" ]; then
  echo "release: FAILED:$failed" >&2
  exit 1
fi
echo "release: every binary built and searched $expected nodes in its bench; checksums in dist/SHA256SUMS"
