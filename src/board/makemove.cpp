// makeMove / unmakeMove and the legality tests around them.
//
// Removing a piece XORs its bit out of occupied, its colour's bitboard and
// its piece bitboard; placing ORs it in. Castling removes the king, then
// moves the rook, then places the king, in exactly that order, which keeps
// the bitboards right in Chess960 when king and rook squares coincide or
// swap.
#include "board/makemove.h"

#include <cassert>

#include "board/makemove_side.h"
#include "board/movegen.h"

namespace makemove_detail {

namespace {

// Where king and rook stand after castling on the wing of the move.
struct CastleTargets {
    int king;
    int rook;
};

template <int Us>
CastleTargets castleTargets(Move move) {
    const int wing = moveTo(move) > moveFrom(move) ? KingSide : QueenSide;
    return {CastleKingTarget[wing][Us], CastleRookTarget[wing][Us]};
}

// Moves castling's king and rook: the king comes off, the rook moves, then
// the king is put down, so that coinciding or swapping squares in Chess960
// come out right. Make and unmake both use it, with the squares swapped.
template <int Us>
void relocateKingAndRook(Board& board, int kingFrom, int rookFrom, int rookTo, int kingTo) {
    removePiece(board, Us, King, kingFrom);
    board.squareType[kingFrom] = NoPiece;
    removePiece(board, Us, Rook, rookFrom);
    board.squareType[rookFrom] = NoPiece;
    placePiece(board, Us, Rook, rookTo);
    board.squareType[rookTo] = Rook;
    placePiece(board, Us, King, kingTo);
    board.squareType[kingTo] = King;
    board.kingSquare[Us] = kingTo;
}

}  // namespace

// Castling, written as the king taking its own rook on `to`. Rare, so kept
// out of the inlined per-side bodies.
template <int Us>
void makeCastle(Board& board, Move move, UndoInfo& undo) {
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const CastleTargets target = castleTargets<Us>(move);
    saveUndo(board, move, undo);
    board.halfMoveClock = nextHalfMoveClock(board.halfMoveClock);
    Key key = board.key ^ ZobristBlackToMove;
    if (board.epFile) key ^= ZobristEnPassant[board.epFile - 1];
    board.epFile = 0;
    relocateKingAndRook<Us>(board, from, to, target.rook, target.king);
    key ^= ZobristPiece[King][Us][from] ^ ZobristPiece[King][Us][target.king] ^ ZobristPiece[Rook][Us][to] ^
           ZobristPiece[Rook][Us][target.rook];
    board.castlingRights &= ~colourCastlingRights(Us);
    board.key = withCastlingRights(board, key, undo.castlingRights);
    board.sideToMove = flipColor(Us);
    board.opponent = Us;
}

// The reverse of makeCastle.
template <int Us>
void unmakeCastle(Board& board, Move move, const UndoInfo& undo) {
    const CastleTargets target = castleTargets<Us>(move);
    board.opponent = flipColor(Us);
    board.sideToMove = Us;
    relocateKingAndRook<Us>(board, target.king, target.rook, moveTo(move), moveFrom(move));
    restoreUndo(board, undo);
}

template void makeCastle<White>(Board&, Move, UndoInfo&);
template void makeCastle<Black>(Board&, Move, UndoInfo&);
template void unmakeCastle<White>(Board&, Move, const UndoInfo&);
template void unmakeCastle<Black>(Board&, Move, const UndoInfo&);

}  // namespace makemove_detail

void makeMove(Board& board, Move move, UndoInfo& undo) {
    if (board.sideToMove == White)
        makeMoveAs<White>(board, move, undo);
    else
        makeMoveAs<Black>(board, move, undo);
    assert(board.isConsistent());
}

void unmakeMove(Board& board, Move move, const UndoInfo& undo) {
    if (board.opponent == White)
        unmakeMoveAs<White>(board, move, undo);
    else
        unmakeMoveAs<Black>(board, move, undo);
    assert(board.isConsistent());
}

void makeNullMove(Board& board, UndoInfo& undo) {
    using namespace makemove_detail;
    saveUndo(board, NullMove, undo);
    board.halfMoveClock = 0;
    if (board.epFile) {
        board.key ^= ZobristEnPassant[board.epFile - 1];
        board.epFile = 0;
    }
    board.key ^= ZobristBlackToMove;
    const int us = board.sideToMove;
    board.sideToMove = board.opponent;
    board.opponent = us;
    assert(board.isConsistent());
}

void unmakeNullMove(Board& board, const UndoInfo& undo) {
    using namespace makemove_detail;
    const int us = board.opponent;
    board.opponent = board.sideToMove;
    board.sideToMove = us;
    restoreUndo(board, undo);
    assert(board.isConsistent());
}

int isPseudoLegal(const Board& board, Move move) {
    const int side = board.sideToMove;
    const int opp = board.opponent;

    // 1. A piece of the moving type and colour on from; the unused bits clear.
    if (move == NullMove || (move >> 24) != 0) return 0;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int piece = movePiece(move);
    const int captured = moveCaptured(move);
    const int promotion = movePromotion(move);
    if (piece < Pawn || piece > King) return 0;
    if (!(board.pieceBB[side][piece] & SquareBit[from])) return 0;

    // 2. The destination holds what the move says it captures.
    if (captured && !isEnPassant(move)) {
        if (captured == King || captured > King) return 0;
        if (!(board.pieceBB[opp][captured] & SquareBit[to])) return 0;
    } else if (!isCastle(move) && (board.occupied & SquareBit[to])) {
        return 0;
    }

    // 3. The piece can make that move.
    switch (piece) {
    case Pawn: {
        const int forward = side == White ? 8 : -8;
        if (isCastle(move)) return 0;
        if (promotion) {
            if (promotion < Knight || promotion > Queen) return 0;
            if (rankOf(to) != (side == White ? 7 : 0)) return 0;
        }
        if (isEnPassant(move)) {
            if (captured != Pawn || promotion || isDoublePush(move)) return 0;
            if (board.epFile != fileOf(to) + 1) return 0;
            if (rankOf(to) != (side == White ? 5 : 2)) return 0;
            if (!(board.pieceBB[opp][Pawn] & SquareBit[to - forward])) return 0;
            return (PawnAttacks[side][from] & SquareBit[to]) ? 1 : 0;
        }
        if (isDoublePush(move)) {
            if (captured || promotion) return 0;
            if (from != to - 2 * forward) return 0;
            if (rankOf(from) != (side == White ? 1 : 6)) return 0;
            return (board.occupied & SquareBit[to - forward]) ? 0 : 1;
        }
        if (!captured) return from == to - forward ? 1 : 0;
        return (PawnAttacks[side][from] & SquareBit[to]) ? 1 : 0;
    }
    case Knight:
    case Bishop:
    case Rook:
    case Queen: {
        if (promotion || (move & (CastleFlag | DoublePushFlag | EnPassantFlag))) return 0;
        Bitboard attacks;
        if (piece == Knight)
            attacks = KnightAttacks[from];
        else if (piece == Bishop)
            attacks = bishopAttacks(from, board.occupied);
        else if (piece == Rook)
            attacks = rookAttacks(from, board.occupied);
        else
            attacks = queenAttacks(from, board.occupied);
        return (attacks & SquareBit[to]) ? 1 : 0;
    }
    case King: {
        if (promotion || (move & (DoublePushFlag | EnPassantFlag))) return 0;
        if (!isCastle(move)) return (KingAttacks[from] & SquareBit[to]) ? 1 : 0;
        if (captured || from != board.castleKingSquare[side]) return 0;
        // The same test as castling generation, for the wing of the rook.
        int wing;
        if (to == board.castleRookSquare[KingSide][side])
            wing = KingSide;
        else if (to == board.castleRookSquare[QueenSide][side])
            wing = QueenSide;
        else
            return 0;
        if (!(board.castlingRights & castlingRight(side, wing))) return 0;
        if (!(board.pieceBB[side][Rook] & SquareBit[to])) return 0;
        if (board.occupied & board.castleEmptyMask[wing][side]) return 0;
        const int target = wing == KingSide ? (side == White ? G1 : G8) : (side == White ? C1 : C8);
        for (Bitboard path = Between[from][target] | SquareBit[from] | SquareBit[target]; path;)
            if (isSquareAttacked(board, popLowestBit(path), opp)) return 0;
        return 1;
    }
    default: return 0;
    }
}

int generateLegalMoves(Board& board, MoveEntry* entries, bool inCheck) {
    MoveList scratch;
    scratch.count = generateMoves(board, scratch.moves, inCheck);
    int written = 0;
    for (int i = 0; i < scratch.count; ++i) {
        const Move move = scratch.moves[i].move;
        UndoInfo undo;
        makeMove(board, move, undo);
        const bool illegal = leftKingAttacked(board);
        unmakeMove(board, move, undo);
        if (!illegal) entries[written++].move = move;
    }
    return written;
}

int countLegalMoves(Board& board) {
    MoveEntry scratch[MaxMoves];
    const int count = generateMoves(board, scratch, isInCheck(board));
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        UndoInfo undo;
        makeMove(board, scratch[i].move, undo);
        legal += leftKingAttacked(board) ? 0 : 1;
        unmakeMove(board, scratch[i].move, undo);
    }
    return legal;
}
