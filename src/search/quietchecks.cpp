// Quiet checking moves: a check the static evaluation cannot see is the most
// common tactic that a captures-only quiescence search misses.
#include "search/quietchecks.h"

namespace {

constexpr Bitboard Rank1 = 0x00000000000000FFull;
constexpr Bitboard Rank8 = 0xFF00000000000000ull;

// Appends one move per target square, lowest square first.
int addMoves(MoveEntry* entries, int count, int from, int piece, Bitboard targets, Move flags = 0) {
    while (targets) {
        const int to = popLowestBit(targets);
        entries[count++].move = buildMove(from, to, piece, NoPiece, NoPiece, flags);
    }
    return count;
}

// Squares a piece of the given type on `from` reaches (sliders stopped by any piece).
Bitboard pieceTargets(int type, int from, Bitboard occupied) {
    switch (type) {
    case Knight: return KnightAttacks[from];
    case Bishop: return bishopAttacks(from, occupied);
    case Rook: return rookAttacks(from, occupied);
    case Queen: return queenAttacks(from, occupied);
    case King: return KingAttacks[from];
    default: return 0;
    }
}

}  // namespace

int generateQuietChecks(const Board& board, MoveEntry* entries) {
    const int us = board.sideToMove;
    const int them = board.opponent;
    const int k = board.kingSquare[them];
    const Bitboard occupied = board.occupied;
    const Bitboard empty = ~occupied;
    const Bitboard own = board.colourBB[us];
    const Bitboard* pieces = board.pieceBB[us];
    const int forward = us == White ? 8 : -8;
    const Bitboard lastRank = us == White ? Rank8 : Rank1;
    const Bitboard doubleStartRank = us == White ? 0x000000000000FF00ull : 0x00FF000000000000ull;
    int count = 0;
    if (k == NoSquare) return 0;

    // 1. Discovered checks: an own piece alone between an own slider and the
    //    enemy king steps off the line.
    const Bitboard orthogonalLines = rookAttacks(k, 0);
    const Bitboard diagonalLines = bishopAttacks(k, 0);
    Bitboard sliders =
        (orthogonalLines & (pieces[Rook] | pieces[Queen])) | (diagonalLines & (pieces[Bishop] | pieces[Queen]));
    Bitboard blockers = 0;
    while (sliders) {
        const int slider = popLowestBit(sliders);
        const Bitboard line = Between[slider][k];
        const Bitboard inBetween = line & occupied;
        if (!inBetween || (inBetween & (inBetween - 1)) || !(inBetween & own)) continue;
        const int from = lowestBit(inBetween);
        const int type = board.squareType[from];
        blockers |= inBetween;
        if (type == Pawn) {
            // A pawn standing on its promotion rank (only a hand-made FEN
            // has one) has no square ahead of it.
            if (SquareBit[from] & lastRank) continue;
            const int single = from + forward;
            if (!(SquareBit[single] & occupied) && !(SquareBit[single] & lastRank)) {
                if (!(SquareBit[single] & line)) count = addMoves(entries, count, from, Pawn, SquareBit[single]);
                const int twice = single + forward;
                if ((SquareBit[from] & doubleStartRank) && !(SquareBit[twice] & occupied) &&
                    !(SquareBit[twice] & line))
                    count = addMoves(entries, count, from, Pawn, SquareBit[twice], DoublePushFlag);
            }
        } else {
            count = addMoves(entries, count, from, type, pieceTargets(type, from, occupied) & empty & ~line);
        }
    }

    // 2. Direct checks by the pieces that did not discover one.
    const Bitboard knightChecks = KnightAttacks[k] & empty;
    const Bitboard bishopChecks = bishopAttacks(k, occupied) & empty;
    const Bitboard rookChecks = rookAttacks(k, occupied) & empty;
    const Bitboard queenChecks = bishopChecks | rookChecks;

    Bitboard movers = pieces[Knight] & ~blockers;
    while (movers) {
        const int from = popLowestBit(movers);
        count = addMoves(entries, count, from, Knight, KnightAttacks[from] & knightChecks);
    }
    movers = pieces[Bishop] & ~blockers;
    while (movers) {
        const int from = popLowestBit(movers);
        count = addMoves(entries, count, from, Bishop, bishopAttacks(from, occupied) & bishopChecks);
    }
    movers = pieces[Rook] & ~blockers;
    while (movers) {
        const int from = popLowestBit(movers);
        count = addMoves(entries, count, from, Rook, rookAttacks(from, occupied) & rookChecks);
    }
    movers = pieces[Queen] & ~blockers;
    while (movers) {
        const int from = popLowestBit(movers);
        count = addMoves(entries, count, from, Queen, queenAttacks(from, occupied) & queenChecks);
    }

    // Pawn pushes to a square from which the pawn attacks the king: the
    // enemy-coloured pawn attacks seen from the king square.
    const Bitboard pawnChecks = PawnAttacks[them][k] & empty & ~lastRank;
    movers = pieces[Pawn] & ~blockers & ~lastRank;
    Bitboard walk = movers;
    while (walk) {
        const int from = popLowestBit(walk);
        const int to = from + forward;
        if (SquareBit[to] & pawnChecks) count = addMoves(entries, count, from, Pawn, SquareBit[to]);
    }
    walk = movers & doubleStartRank;
    while (walk) {
        const int from = popLowestBit(walk);
        const int single = from + forward;
        const int to = single + forward;
        if (!(SquareBit[single] & occupied) && (SquareBit[to] & pawnChecks))
            count = addMoves(entries, count, from, Pawn, SquareBit[to], DoublePushFlag);
    }
    return count;
}
