// Static exchange evaluation: the material outcome of a move followed by the
// best sequence of recaptures on its destination square, computed without
// making any move.
#pragma once

#include "board/board.h"
#include "board/types.h"

// Exchange values by piece type; the king is worth 5000 so that capturing
// it ends every sequence.
inline constexpr int SeeValue[8] = {0, 100, 325, 325, 500, 975, 5000, 0};

// Exchange value of a pseudo-legal move for the side to move, in centipawns.
// Promotions are valued as pawn moves. For a quiet move the result is 0 or
// negative.
int staticExchange(const Board& board, Move move);
