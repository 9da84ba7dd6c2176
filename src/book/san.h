// Standard algebraic notation (SAN) as PGN writes it, turned into the move
// word of the position's generated move.
#pragma once

#include "board/board.h"

// The first legal move, in the generator's order, that the text describes:
// "O-O" / "O-O-O" (exactly) for castling; otherwise a piece letter N B R Q K
// or a pawn's file, an optional origin rank or file, an optional "x", the
// destination square and "=N|B|R|Q" for a promotion; anything after that
// ("+", "#", "!", "?") is ignored. Returns 0 when the text is unreadable or
// no legal move fits (a castling with a check sign, a promotion without
// "=", an illegal move). The board is unchanged afterwards.
Move moveFromSan(Board& board, const char* text);

// Room for any SAN text this engine writes, terminating zero included.
constexpr int SanTextSize = 16;

// Writes the legal move as SAN (piece letter, the origin file, rank or both
// when another piece of the type could go there too, "x" for captures, the
// destination, "=Q" etc., "+" or "#"); castling as "O-O" / "O-O-O". The board
// is unchanged afterwards. Returns text.
char* moveToSan(Board& board, Move move, char* text);
