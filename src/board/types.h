// The basic vocabulary of the engine: colours, piece types, squares and the
// 32-bit move word with its field accessors and builders.
#pragma once

#include <cstdint>

using Bitboard = std::uint64_t;
using Key = std::uint64_t;

// Colours index every per-colour array, black first.
enum Color : int { Black = 0, White = 1 };

constexpr int flipColor(int colour) { return 1 - colour; }

// Piece types; per-type arrays have 8 slots, slots 0 and 7 stay empty.
enum PieceType : int { NoPiece = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6 };

// Squares: rank * 8 + file, a1 = 0, h8 = 63. NoSquare (64) stands for the
// king square of a colour that has no king; every board table indexed by
// square has a zero entry for it.
// clang-format off
enum Square : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
    NoSquare
};
// clang-format on

constexpr int fileOf(int square) { return square & 7; }
constexpr int rankOf(int square) { return square >> 3; }
constexpr int makeSquare(int file, int rank) { return rank * 8 + file; }

// Castling wings index castleRookSquare and castleEmptyMask.
constexpr int KingSide = 0;
constexpr int QueenSide = 1;

// Castling-right bits of Board::castlingRights.
constexpr int WhiteKingSideRight = 1;
constexpr int WhiteQueenSideRight = 2;
constexpr int BlackKingSideRight = 4;
constexpr int BlackQueenSideRight = 8;

// The right bit of a colour and wing.
constexpr int castlingRight(int colour, int wing) {
    return colour == White ? (wing == KingSide ? WhiteKingSideRight : WhiteQueenSideRight)
                           : (wing == KingSide ? BlackKingSideRight : BlackQueenSideRight);
}
// Both right bits of a colour.
constexpr int colourCastlingRights(int colour) { return colour == White ? 3 : 12; }

// ---------------------------------------------------------------------------
// Move word: from (bits 0-5), to (6-11), moving piece (12-14), captured piece
// (15-17), promotion piece (18-20), castle (21), double push (22), en passant
// (23). Castling is written as the king taking its own rook. 0 is no move.
// ---------------------------------------------------------------------------
using Move = std::uint32_t;

constexpr Move NullMove = 0;

constexpr Move CastleFlag = 1u << 21;
constexpr Move DoublePushFlag = 1u << 22;
constexpr Move EnPassantFlag = 1u << 23;
constexpr Move CapturedMask = 7u << 15;
constexpr Move PromotionMask = 7u << 18;
// Captured and promotion fields together: a capture or a promotion.
constexpr Move CaptureOrPromotionMask = CapturedMask | PromotionMask;

constexpr int moveFrom(Move m) { return static_cast<int>(m & 63); }
constexpr int moveTo(Move m) { return static_cast<int>((m >> 6) & 63); }
constexpr int movePiece(Move m) { return static_cast<int>((m >> 12) & 7); }
constexpr int moveCaptured(Move m) { return static_cast<int>((m >> 15) & 7); }
constexpr int movePromotion(Move m) { return static_cast<int>((m >> 18) & 7); }
constexpr bool isCastle(Move m) { return (m & CastleFlag) != 0; }
constexpr bool isDoublePush(Move m) { return (m & DoublePushFlag) != 0; }
constexpr bool isEnPassant(Move m) { return (m & EnPassantFlag) != 0; }
constexpr bool isCapture(Move m) { return (m & CapturedMask) != 0; }
constexpr bool isPromotion(Move m) { return (m & PromotionMask) != 0; }
constexpr bool isCaptureOrPromotion(Move m) { return (m & CaptureOrPromotionMask) != 0; }
// A pawn move onto the mover's seventh rank: about to promote.
constexpr bool isPawnPushToSeventh(Move m, int mover) {
    return movePiece(m) == Pawn && (moveTo(m) >> 3) == (mover == White ? 6 : 1);
}

// Builds a move word; flags is any of CastleFlag, DoublePushFlag, EnPassantFlag.
constexpr Move buildMove(int from, int to, int piece, int captured = NoPiece, int promotion = NoPiece,
                         Move flags = 0) {
    return static_cast<Move>(from) | static_cast<Move>(to) << 6 | static_cast<Move>(piece) << 12 |
           static_cast<Move>(captured) << 15 | static_cast<Move>(promotion) << 18 | flags;
}
constexpr Move buildCastle(int kingFrom, int rookSquare) {
    return buildMove(kingFrom, rookSquare, King, NoPiece, NoPiece, CastleFlag);
}
constexpr Move buildEnPassant(int from, int to) { return buildMove(from, to, Pawn, Pawn, NoPiece, EnPassantFlag); }
constexpr Move buildDoublePush(int from, int to) {
    return buildMove(from, to, Pawn, NoPiece, NoPiece, DoublePushFlag);
}
