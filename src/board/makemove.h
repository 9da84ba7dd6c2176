// Making and unmaking moves, and the legality tests built on them.
#pragma once

#include <algorithm>
#include <cassert>
#include <iterator>

#include "board/board.h"
#include "board/makemove_side.h"
#include "board/move.h"

// Applies a move word that fits the position (no validation) and fills undo.
void makeMove(Board& board, Move move, UndoInfo& undo);

// Takes back the move made with makeMove, given the same move and record.
void unmakeMove(Board& board, Move move, const UndoInfo& undo);

// Passes the turn: the other side moves next, any en-passant term goes and
// the half-move clock restarts at 0 (no repetition reaches back across a
// pass). Pieces, castling rights and the pawn key are untouched; undo gets
// what unmakeNullMove needs.
void makeNullMove(Board& board, UndoInfo& undo);

// Takes back makeNullMove, given the same record.
void unmakeNullMove(Board& board, const UndoInfo& undo);

// 1 when the move word (from the hash table, killers or protocol text) is a
// possible move of the position apart from the own king's safety, else 0.
int isPseudoLegal(const Board& board, Move move);

// The legal moves, in generation order, written to entries; returns their
// number. inCheck must be isInCheck(board). The board is unchanged afterwards.
int generateLegalMoves(Board& board, MoveEntry* entries, bool inCheck);

// Number of legal moves (0 for checkmate or stalemate).
int countLegalMoves(Board& board);

// The search's make and unmake: the per-side bodies inlined into the
// caller, with the own-king test of a pseudo-legal move folded in. A move
// that leaves the mover's king attacked is taken back at once and false is
// returned (the board is then as before); otherwise the move stays made.
// Both assert the board's invariants in builds with assertions, as
// makeMove and unmakeMove do.
template <int Us>
inline bool makeLegalMoveAs(Board& board, Move move, UndoInfo& undo) {
    makeMoveAs<Us>(board, move, undo);
    if (isSquareAttacked(board, board.kingSquare[Us], flipColor(Us))) {
        unmakeMoveAs<Us>(board, move, undo);
        assert(board.isConsistent());
        return false;
    }
    assert(board.isConsistent());
    return true;
}

inline bool makeLegalMove(Board& board, Move move, UndoInfo& undo) {
    return board.sideToMove == White ? makeLegalMoveAs<White>(board, move, undo)
                                     : makeLegalMoveAs<Black>(board, move, undo);
}

// Takes back a move made by makeLegalMove.
inline void unmakeLegalMove(Board& board, Move move, const UndoInfo& undo) {
    if (board.opponent == White)
        unmakeMoveAs<White>(board, move, undo);
    else
        unmakeMoveAs<Black>(board, move, undo);
    assert(board.isConsistent());
}

// What making a quiet move would show, found from attack sets without
// making it: the move leaves the own king attacked, gives check, or neither.
// For moves of a piece other than the king that neither capture nor
// promote, so only the moved piece's two squares change.
enum class QuietOutcome { Illegal, Check, Neither };

inline QuietOutcome quietMoveOutcome(const Board& board, Move move) {
    const Bitboard moved = SquareBit[moveFrom(move)] | SquareBit[moveTo(move)];
    const Bitboard occupied = board.occupied ^ moved;

    // The own king after the move, against the enemy's unchanged pieces.
    if (isSquareAttackedBy(board.pieceBB[board.opponent], board.opponent, board.kingSquare[board.sideToMove],
                           occupied))
        return QuietOutcome::Illegal;

    // The enemy king against the own pieces with the moved one on its new square.
    Bitboard own[8];
    std::copy(std::begin(board.pieceBB[board.sideToMove]), std::end(board.pieceBB[board.sideToMove]), own);
    own[movePiece(move)] ^= moved;
    if (isSquareAttackedBy(own, board.sideToMove, board.kingSquare[board.opponent], occupied))
        return QuietOutcome::Check;
    return QuietOutcome::Neither;
}
