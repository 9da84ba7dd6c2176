# Cross build for Linux ARM64 (aarch64) with clang on a Debian x86-64 host.
#
# clang compiles for --target=aarch64-linux-gnu against the ARM64 C library
# and libstdc++ that Debian's cross packages install under
# /usr/aarch64-linux-gnu (libc6-dev-arm64-cross, libstdc++-12-dev-arm64-cross);
# it takes the GCC runtime from /usr/lib/gcc-cross/aarch64-linux-gnu/12 and
# links with aarch64-linux-gnu-ld (binutils-aarch64-linux-gnu). The sysroot
# keeps the host's /usr/include out of the search path. Everything is linked
# statically, so the engine runs on any ARM64 Linux, Android (Termux)
# included, whatever its C library.
#
# Programs built here run under qemu-aarch64-static (qemu-user-static):
# CMake runs the test executables, the bench signature check and the book
# build through it (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   cmake --preset arm64     (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-clang.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_SYSROOT /usr/${triple})
# The GCC installation (crt files, libgcc, libstdc++) is found below
# /usr/lib/gcc-cross, outside the sysroot.
set(CMAKE_C_COMPILER_EXTERNAL_TOOLCHAIN /usr)
set(CMAKE_CXX_COMPILER_EXTERNAL_TOOLCHAIN /usr)
set(CMAKE_AR /usr/bin/${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${triple}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/${triple}-strip CACHE FILEPATH "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(VEXLOR_QEMU qemu-aarch64-static)
if(VEXLOR_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXLOR_QEMU})
  set(VEXLOR_EMULATOR_NAME qemu-aarch64-static)
else()
  message(WARNING "qemu-aarch64-static not found (Debian package qemu-user-static): "
    "the ARM64 programs cannot run here, so the default book and the tests cannot be made")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
