// Bitboard masks and square geometry shared by the evaluation terms.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/types.h"

namespace evalmask {

constexpr Bitboard FileA = 0x0101010101010101ull;
constexpr Bitboard FileH = FileA << 7;
constexpr Bitboard Rank1 = 0xFFull;

constexpr Bitboard fileMask(int file) { return FileA << file; }
constexpr Bitboard rankMask(int rank) { return Rank1 << (8 * rank); }

// The files next to `file` (one or two of them).
constexpr Bitboard adjacentFiles(int file) {
    return (file > 0 ? fileMask(file - 1) : 0) | (file < 7 ? fileMask(file + 1) : 0);
}

// Every square on the ranks strictly ahead of `rank`, seen from `colour`.
constexpr Bitboard ranksAhead(int colour, int rank) {
    if (colour == White) return rank >= 7 ? 0 : ~0ull << (8 * (rank + 1));
    return rank <= 0 ? 0 : ~0ull >> (8 * (8 - rank));
}

// Every square on `rank` and the ranks behind it, seen from `colour`.
constexpr Bitboard ranksAtOrBehind(int colour, int rank) { return ~ranksAhead(colour, rank); }

// Relative rank 1..8 of a square for its owner.
constexpr int relativeRank(int colour, int square) {
    return colour == White ? rankOf(square) + 1 : 8 - rankOf(square);
}

// The square ahead of a pawn of `colour`, or NoSquare off the board.
constexpr int stopSquare(int colour, int square) {
    const int stop = colour == White ? square + 8 : square - 8;
    return stop >= 0 && stop < 64 ? stop : NoSquare;
}

// Squares attacked by all pawns of a colour (no wrap across the a/h files).
constexpr Bitboard pawnAttackSet(int colour, Bitboard pawns) {
    if (colour == White) return ((pawns & ~FileA) << 7) | ((pawns & ~FileH) << 9);
    return ((pawns & ~FileA) >> 9) | ((pawns & ~FileH) >> 7);
}

// Chebyshev distance: the larger of the file and rank differences.
constexpr int distance(int a, int b) {
    const int df = fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
    const int dr = rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
    return df > dr ? df : dr;
}

// Square of a colour's king, or NoSquare when it has none. Never returns a
// value outside 0..64, whatever the board's kingSquare field holds.
inline int kingSquareOf(const Board& board, int colour) {
    const Bitboard kings = board.pieceBB[colour][King];
    if (kings == 0) return NoSquare;
    const int square = board.kingSquare[colour];
    if (square >= 0 && square < 64 && (kings & SquareBit[square])) return square;
    return lowestBit(kings);
}

}  // namespace evalmask
