// Pseudo-legal move generation. Each generator writes move words into
// consecutive entries starting at `entries` (only the move field) and returns
// how many it wrote; it does not check capacity (MaxMoves is always enough).
#pragma once

#include "board/board.h"
#include "board/move.h"

// Captures, en-passant captures and all promotions (capturing or not).
int generateCaptures(const Board& board, MoveEntry* entries);

// Castlings (fully validated) and all non-capturing, non-promoting moves.
int generateQuiets(const Board& board, MoveEntry* entries);

// Moves that may answer a check; the side to move must be in check. King
// moves are legal, the others pseudo-legal.
int generateEvasions(const Board& board, MoveEntry* entries);

// Evasions when inCheck, else captures followed by quiets. inCheck must be
// isInCheck(board).
int generateMoves(const Board& board, MoveEntry* entries, bool inCheck);
