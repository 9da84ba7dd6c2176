// The position model (Board) and the global lookup tables that move
// generation, make/unmake and the evaluation read: square masks, attack sets,
// magic-bitboard slider tables, Zobrist keys and the piece tables.
#pragma once

#include <cstdint>
#include <limits>

#include "board/bits.h"
#include "board/types.h"

// ---------------------------------------------------------------------------
// Global tables, built by initBoardTables() and read-only afterwards. Tables
// indexed by square have an extra all-zero entry for NoSquare (64), so a
// lookup for the king of a colour that has no king finds nothing.
// ---------------------------------------------------------------------------
constexpr int SquareSlots = 65;

extern Bitboard SquareBit[SquareSlots];
extern Bitboard NotSquareBit[SquareSlots];
extern Bitboard KingAttacks[SquareSlots];
extern Bitboard KnightAttacks[SquareSlots];
extern Bitboard PawnAttacks[2][SquareSlots];
extern Bitboard Between[SquareSlots][SquareSlots];
extern Bitboard DiagonalMask[SquareSlots];
extern Bitboard AntiDiagonalMask[SquareSlots];
// Slider attack sets on an empty board: a cheap superset test before the
// magic lookup.
extern Bitboard RookRays[SquareSlots];
extern Bitboard BishopRays[SquareSlots];

// One square of a fancy magic slider table.
struct Magic {
    Bitboard mask;      // relevant occupancy: the rays without the edge squares
    Bitboard magic;     // multiplier
    int shift;          // 64 - number of mask bits
    Bitboard* attacks;  // start of this square's slice in the attack table

    unsigned index(Bitboard occupancy) const {
        return static_cast<unsigned>(((occupancy & mask) * magic) >> shift);
    }
};

constexpr int RookTableSize = 102400;
constexpr int BishopTableSize = 5248;
extern Magic RookMagics[SquareSlots];
extern Magic BishopMagics[SquareSlots];
extern Bitboard RookAttackTable[RookTableSize];
extern Bitboard BishopAttackTable[BishopTableSize];

// Zobrist keys: fixed for good, since opening-book files store position keys.
extern Key ZobristPiece[8][2][64];  // by type (row 0 and 7 zero), colour, square
extern Key ZobristCastling[16];     // by the whole castlingRights value
extern Key ZobristEnPassant[8];     // by file
extern Key ZobristBlackToMove;

// Piece tables.
constexpr int PieceValue[8] = {0, 100, 325, 325, 500, 975, 0, 0};
constexpr int PhaseWeight[8] = {0, 0, 1, 1, 2, 4, 0, 0};
constexpr std::uint64_t MaterialSignatureUnit[2][8] = {
    {0, 1, 16, 256, 4096, 65536, 0, 0},
    {0, 1ull << 32, 16ull << 32, 256ull << 32, 4096ull << 32, 65536ull << 32, 0, 0}};
// Signed piece codes (+type white, -type black) of the initial position, a1..h8.
// clang-format off
constexpr int StartPosition[64] = {
    4,  2,  3,  5,  6,  3,  2,  4,   1,  1,  1,  1,  1,  1,  1,  1,
    0,  0,  0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0,  0,
    -1, -1, -1, -1, -1, -1, -1, -1,  -4, -2, -3, -5, -6, -3, -2, -4};
// clang-format on

constexpr std::uint64_t StartMaterialSignature = 0x0001222800012228ull;

// Builds every table above. Safe to run again (rebuilds the same tables).
void initBoardTables();

// Slider attack sets for any occupancy (the slider's own bit may be set).
inline Bitboard rookAttacks(int square, Bitboard occupancy) {
    const Magic& m = RookMagics[square];
    return m.attacks[m.index(occupancy)];
}
inline Bitboard bishopAttacks(int square, Bitboard occupancy) {
    const Magic& m = BishopMagics[square];
    return m.attacks[m.index(occupancy)];
}
inline Bitboard queenAttacks(int square, Bitboard occupancy) {
    return rookAttacks(square, occupancy) | bishopAttacks(square, occupancy);
}

// ---------------------------------------------------------------------------
// Board
// ---------------------------------------------------------------------------
// The half-move clock stops at the largest value its byte holds instead of
// wrapping to 0: past 100 the fifty-move rule applies whatever the count.
constexpr int MaxHalfMoveClock = 255;

struct Board {
    Key key;                              // Zobrist key of the whole position
    Key pawnKey;                          // Zobrist key of the pawns alone
    Bitboard occupied;                    // all pieces
    Bitboard colourBB[2];                 // pieces by colour
    Bitboard pieceBB[2][8];               // pieces by colour, then type
    std::uint8_t squareType[64];          // piece type per square, 0 if empty
    std::int32_t material[2];             // sum of PieceValue (kings 0)
    std::int32_t sideToMove;              // colour to move
    std::int32_t opponent;                // 1 - sideToMove
    std::int32_t phase;                   // colourPhase[0] + colourPhase[1]
    std::int32_t colourPhase[2];          // sum of PhaseWeight by colour
    std::uint64_t materialSignature;      // piece counts, 4 bits per type, black low half
    std::uint8_t castlingRights;          // WhiteKingSideRight | ... | BlackQueenSideRight
    std::uint8_t epFile;                  // en-passant file + 1, 0 for none
    std::uint8_t halfMoveClock;           // plies since the last capture or pawn move, up to MaxHalfMoveClock
    std::int32_t kingSquare[2];           // king square by colour; NoSquare without a king
    std::int32_t castleKingSquare[2];     // square each king castles from
    std::int32_t castleRookSquare[2][2];  // by wing (KingSide, QueenSide), then colour
    Bitboard castleEmptyMask[2][2];       // squares that must be empty, same indexing
    std::int32_t chess960;                // 1 when castling is written king-takes-rook

    Board() { clear(); }

    // Empties the board: no pieces, white to move, no rights, no king squares.
    // chess960 is reset too.
    void clear();

    // Sets the standard initial position (chess960 is left alone).
    void setStartPosition();

    // Checks every invariant against values recomputed from the pieces:
    // bitboard unions, squareType, king squares (the square of a king of that
    // colour, NoSquare without one), material, phase, signature, both keys
    // and opponent. True when all hold.
    bool isConsistent() const;

    // Field-by-field equality (used to check that unmake restores everything).
    bool operator==(const Board& other) const = default;

    // The colour of the piece on a square (only meaningful when occupied).
    int colourOn(int square) const { return (colourBB[White] & SquareBit[square]) ? White : Black; }
};

static_assert(MaxHalfMoveClock == std::numeric_limits<decltype(Board::halfMoveClock)>::max(),
              "the clock stops where its field's range ends");

// Zobrist key and pawn key computed from scratch (used by the FEN reader and
// by the consistency check).
Key computeKey(const Board& board);
Key computePawnKey(const Board& board);

// Whether the pieces of colour `by`, given as one bitboard per piece type,
// attack `square` with `occupied` as the blockers (the square's own contents
// do not matter). Lets a caller ask about a position it has not made.
inline bool isSquareAttackedBy(const Bitboard* pieces, int by, int square, Bitboard occupied) {
    if (PawnAttacks[flipColor(by)][square] & pieces[Pawn]) return true;
    if (KnightAttacks[square] & pieces[Knight]) return true;
    const Bitboard diagonal = pieces[Bishop] | pieces[Queen];
    if ((BishopRays[square] & diagonal) && (bishopAttacks(square, occupied) & diagonal)) return true;
    const Bitboard straight = pieces[Rook] | pieces[Queen];
    if ((RookRays[square] & straight) && (rookAttacks(square, occupied) & straight)) return true;
    return (KingAttacks[square] & pieces[King]) != 0;
}

// Whether any piece of colour `by` attacks `square` on the board (the square's
// own contents do not matter). False for NoSquare.
inline bool isSquareAttacked(const Board& board, int square, int by) {
    return isSquareAttackedBy(board.pieceBB[by], by, square, board.occupied);
}

// Whether the side to move's king is attacked.
inline bool isInCheck(const Board& board) {
    return isSquareAttacked(board, board.kingSquare[board.sideToMove], board.opponent);
}

// After makeMove: whether the side that just moved left its king attacked.
inline bool leftKingAttacked(const Board& board) {
    return isSquareAttacked(board, board.kingSquare[board.opponent], board.sideToMove);
}
