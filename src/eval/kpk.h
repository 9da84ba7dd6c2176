// King and pawn against king bitbase: one bit per position with a White
// pawn on files a..d, set when White wins. Index =
// side * 2^17 + (rank * 4 + file) * 2^12 + whiteKing * 64 + blackKing.
#pragma once

#include <cstdint>

// 2^18 bits in 32-bit words: word = index / 32, bit = index % 32.
constexpr int KpkWordCount = 8192;
extern const uint32_t KpkBitbase[KpkWordCount];

// Bit index of a position with a White pawn on files a..d.
constexpr uint32_t kpkIndex(int sideToMove, int whiteKing, int blackKing, int pawn) {
    return static_cast<uint32_t>(sideToMove) * (1u << 17) +
           static_cast<uint32_t>((pawn >> 3) * 4 + (pawn & 7)) * (1u << 12) +
           static_cast<uint32_t>(whiteKing) * 64 + static_cast<uint32_t>(blackKing);
}

// Whether the side with the pawn wins. `pawnColour` owns the pawn,
// `sideToMove` is to move; strongKing is the king of the pawn's side.
// All squares 0..63.
bool kpkWins(int pawnColour, int sideToMove, int strongKing, int weakKing, int pawn);

// Builds the bitbase by retrograde analysis into `words` (KpkWordCount).
// The program's constant table was produced by this routine.
void generateKpkBitbase(uint32_t* words);
