// Making and unmaking moves, and the legality tests built on them.
#pragma once

#include "board/board.h"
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
