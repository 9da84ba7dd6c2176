// Generation of quiet moves that give check, for the first ply of the
// quiescence search.
#pragma once

#include "board/board.h"
#include "board/move.h"

// Writes the non-capturing, non-promoting moves of the side to move that
// give check (discovered checks first, then direct checks by knights,
// bishops, rooks, queens, pawn single pushes and pawn double pushes) and
// returns their number. Moves are pseudo-legal; no castling, no en passant.
int generateQuietChecks(const Board& board, MoveEntry* entries);
