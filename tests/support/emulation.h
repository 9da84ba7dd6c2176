// Whether the tests run under an emulator: the tests of a cross build run
// under the emulator that CMake names in VEXLOR_EMULATED_BY
// (qemu-aarch64-static for ARM64, wine for Windows). A test whose subject
// the emulator cannot reproduce skips itself with the reason.
#pragma once

#ifdef VEXLOR_EMULATED_BY
constexpr const char* Emulator = VEXLOR_EMULATED_BY;
#else
constexpr const char* Emulator = nullptr;
#endif
