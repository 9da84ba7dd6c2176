// Pseudo-legal move generation. Each generator writes move words into
// consecutive entries starting at `entries` (only the move field) and returns
// how many it wrote. It never writes more than `capacity` entries (MaxMoves
// when not given: a MoveList's room): moves past that are dropped (and assert
// in debug builds). No position that a game can reach comes near MaxMoves;
// only boards built beyond the FEN reader's limits can fill a list.
#pragma once

#include "board/board.h"
#include "board/move.h"

// Captures, en-passant captures and all promotions (capturing or not).
int generateCaptures(const Board& board, MoveEntry* entries, int capacity);
int generateCaptures(const Board& board, MoveEntry* entries);

// Castlings (fully validated) and all non-capturing, non-promoting moves.
// A caller appending them behind other moves passes the room left.
int generateQuiets(const Board& board, MoveEntry* entries, int capacity);
int generateQuiets(const Board& board, MoveEntry* entries);

// Moves that may answer a check; the side to move must be in check. King
// moves are legal, the others pseudo-legal.
int generateEvasions(const Board& board, MoveEntry* entries, int capacity);
int generateEvasions(const Board& board, MoveEntry* entries);

// Evasions when inCheck, else captures followed by quiets (together within
// capacity). inCheck must be isInCheck(board).
int generateMoves(const Board& board, MoveEntry* entries, bool inCheck, int capacity);
int generateMoves(const Board& board, MoveEntry* entries, bool inCheck);
