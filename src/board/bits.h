// The two bit primitives of the whole program. The x86 population-count
// build (VEXLOR_USE_POPCNT) uses the processor's POPCNT and BSF/TZCNT
// instructions; the other x86 builds use portable bit tricks, since an x86
// processor may lack POPCNT. On every other processor (ARM64) the compiler's
// builtins become instructions that processor always has (CNT, RBIT and
// CLZ), so they are used there. This is the only place that decides.
#pragma once

#include <cstdint>

#if defined(VEXLOR_USE_POPCNT) || !(defined(__x86_64__) || defined(__i386__))
constexpr bool HardwareBitInstructions = true;
#else
constexpr bool HardwareBitInstructions = false;
#endif

// Number of set bits.
inline int countBits(std::uint64_t b) {
    if constexpr (HardwareBitInstructions) {
        return __builtin_popcountll(b);
    } else {
        b = b - ((b >> 1) & 0x5555555555555555ull);
        b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
        b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0full;
        return static_cast<int>((b * 0x0101010101010101ull) >> 56);
    }
}

// Index of the least significant set bit of a non-zero value.
inline int lowestBit(std::uint64_t b) {
    if constexpr (HardwareBitInstructions) {
        return __builtin_ctzll(b);
    } else {
        // De Bruijn multiplication on the isolated lowest bit.
        constexpr std::uint64_t DeBruijn = 0x03f79d71b4cb0a89ull;
        constexpr int Index[64] = {0,  1,  48, 2,  57, 49, 28, 3,  61, 58, 50, 42, 38, 29, 17, 4,
                                   62, 55, 59, 36, 53, 51, 43, 22, 45, 39, 33, 30, 24, 18, 12, 5,
                                   63, 47, 56, 27, 60, 41, 37, 16, 54, 35, 52, 21, 44, 32, 23, 11,
                                   46, 26, 40, 15, 34, 20, 31, 10, 25, 14, 19, 9,  13, 8,  7,  6};
        return Index[((b & (0 - b)) * DeBruijn) >> 58];
    }
}

// Takes the lowest set bit out of b and returns its index.
inline int popLowestBit(std::uint64_t& b) {
    const int index = lowestBit(b);
    b &= b - 1;
    return index;
}
