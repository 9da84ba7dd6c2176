# Cross build for Windows x86-64 with Debian's mingw-w64 compilers
# (g++-mingw-w64-x86-64). The posix-threads variants are the ones whose
# libstdc++ has std::thread, std::mutex and std::condition_variable (through
# winpthreads); the win32-threads variants of gcc 12 lack them.
#
# The engine is linked statically: vexlor.exe needs neither libstdc++,
# libgcc nor libwinpthread DLLs beside it, only Windows' own.
#
# Programs built here run under wine (wine, wine64): CMake runs the test
# executables, the bench signature check and the book build through it
# (CMAKE_CROSSCOMPILING_EMULATOR). WINEDEBUG=-all keeps wine's diagnostics
# (and Debian's hint about wine32) off standard error, which the bench check
# requires to stay empty. The first start of wine creates the prefix
# (~/.wine, or WINEPREFIX); no X display is needed for console programs.
#
#   cmake --preset windows   (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR /usr/bin/${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${triple}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/${triple}-strip CACHE FILEPATH "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(VEXLOR_WINE wine)
if(VEXLOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEDEBUG=-all ${VEXLOR_WINE})
  set(VEXLOR_EMULATOR_NAME wine)
else()
  message(WARNING "wine not found (Debian packages wine, wine64): "
    "vexlor.exe cannot run here, so the default book and the tests cannot be made")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
