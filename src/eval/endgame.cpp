// Special endgames recognised by their exact material signature.
#include "eval/endgame.h"

#include <cstdint>

#include "eval/bitmasks.h"
#include "eval/kpk.h"
#include "eval/params.h"

using namespace evalmask;

namespace {

// White's half of a material signature from piece counts.
constexpr uint64_t whiteSide(int pawns, int knights, int bishops, int rooks, int queens) {
    return (static_cast<uint64_t>(pawns) | static_cast<uint64_t>(knights) << 4 |
            static_cast<uint64_t>(bishops) << 8 | static_cast<uint64_t>(rooks) << 12 |
            static_cast<uint64_t>(queens) << 16)
           << 32;
}
// The same counts for Black.
constexpr uint64_t blackSide(int pawns, int knights, int bishops, int rooks, int queens) {
    return whiteSide(pawns, knights, bishops, rooks, queens) >> 32;
}
// The signature with the colours exchanged.
constexpr uint64_t swapColours(uint64_t signature) { return (signature >> 32) | (signature << 32); }

enum Kind { KingPawnKing, RookMate, QueenMate, Draw, Scale };

struct EndgameCase {
    uint64_t signature;  // with White as the stronger side; matched in both colours
    Kind kind;
    int scale;
};

constexpr EndgameCase Cases[] = {
    {whiteSide(1, 0, 0, 0, 0), KingPawnKing, 0},
    {whiteSide(0, 0, 0, 1, 0), RookMate, 0},
    {whiteSide(0, 0, 0, 0, 1), QueenMate, 0},
    {whiteSide(0, 2, 0, 0, 0), Draw, 0},
    {whiteSide(0, 1, 0, 0, 0) | blackSide(0, 1, 0, 0, 0), Draw, 0},
    {whiteSide(0, 1, 0, 0, 0) | blackSide(0, 0, 1, 0, 0), Draw, 0},
    {whiteSide(0, 0, 1, 0, 0) | blackSide(0, 0, 1, 0, 0), Draw, 0},
    {whiteSide(0, 1, 0, 0, 0) | blackSide(1, 0, 0, 0, 0), Scale, 8},
    {whiteSide(0, 0, 1, 0, 0) | blackSide(1, 0, 0, 0, 0), Scale, 8},
    {whiteSide(0, 0, 0, 1, 0) | blackSide(0, 1, 0, 0, 0), Scale, 8},
    {whiteSide(0, 0, 0, 1, 0) | blackSide(0, 0, 1, 0, 0), Scale, 8},
    {whiteSide(0, 2, 0, 0, 0) | blackSide(0, 1, 0, 0, 0), Scale, 2},
    {whiteSide(0, 2, 0, 0, 0) | blackSide(0, 0, 1, 0, 0), Scale, 2},
    {whiteSide(0, 2, 0, 0, 0) | blackSide(0, 2, 0, 0, 0), Scale, 2},
    {whiteSide(0, 1, 1, 0, 0) | blackSide(0, 1, 0, 0, 0), Scale, 2},
    {whiteSide(0, 1, 1, 0, 0) | blackSide(0, 0, 1, 0, 0), Scale, 2},
    {whiteSide(0, 0, 2, 0, 0) | blackSide(0, 1, 0, 0, 0), Scale, 4},
    {whiteSide(0, 0, 2, 0, 0) | blackSide(0, 0, 1, 0, 0), Scale, 4},
};

constexpr EndgameResult finalScore(int score) { return {1, score, FullScale}; }
constexpr EndgameResult scaled(int scale) { return {0, 0, scale}; }

// Signed for the side to move: positive when the stronger side moves.
int forStrongSide(const Board& board, int strong, int score) {
    return board.sideToMove == strong ? score : -score;
}

}  // namespace

EndgameResult recogniseEndgame(const Board& board) {
    // Insufficient material: bare kings, or a single minor piece.
    if ((board.pieceBB[White][Pawn] | board.pieceBB[Black][Pawn]) == 0 &&
        board.material[White] + board.material[Black] <= InsufficientMaterialLimit)
        return finalScore(0);

    const uint64_t signature = board.materialSignature;
    for (const EndgameCase& c : Cases) {
        int strong;
        if (signature == c.signature) {
            strong = White;
        } else if (signature == swapColours(c.signature)) {
            strong = Black;
        } else {
            continue;
        }
        if (c.kind == Draw) return finalScore(0);
        if (c.kind == Scale) return scaled(c.scale);

        // The mating and pawn cases need both kings on the board.
        const int strongKing = kingSquareOf(board, strong);
        const int weakKing = kingSquareOf(board, flipColor(strong));
        if (strongKing == NoSquare || weakKing == NoSquare) return scaled(FullScale);

        if (c.kind == KingPawnKing) {
            const int pawn = lowestBit(board.pieceBB[strong][Pawn]);
            if (!kpkWins(strong, board.sideToMove, strongKing, weakKing, pawn)) return finalScore(0);
            const int score = KpkWinBase + KpkWinPerRank * (relativeRank(strong, pawn) - 1);
            return finalScore(forStrongSide(board, strong, score));
        }
        // Lone king: drive it to the edge and bring the own king close.
        const int base = c.kind == RookMate ? LoneKingRookBonus : LoneKingQueenBonus;
        const int score = base + EdgeDistance[weakKing] + KingProximity[distance(strongKing, weakKing)];
        return finalScore(forStrongSide(board, strong, score));
    }
    return scaled(FullScale);
}
