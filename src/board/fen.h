// FEN reading and writing, and the text diagram of the board.
#pragma once

#include "board/board.h"

// Room for the longest FEN this engine writes, terminating zero included.
constexpr int FenBufferSize = 128;

// Reads a FEN and, on success, makes it the board's position; chess960 is
// kept. The castling field takes K/Q/k/q (the outermost rook of that colour
// on its first rank on that side of the king) and rook files, A-H for white
// and a-h for black, so X-FEN and Shredder-FEN both read: the right keeps its
// rook's square. A right is left out when the king is off its first rank or
// no rook of the colour stands where the letter points. The whole text is
// validated before the board is touched: on any error the board is left as
// it was, "Invalid FEN string : '<text>'" is logged at the error level and 0
// is returned. Material that no game can reach is an error too: more than 16
// men or 8 pawns a side, a pawn on the first or last rank, or more pieces
// beyond the starting set than pawns gone (kings are not required). The
// half-move clock is read whole and held at MaxHalfMoveClock. Returns 1 on
// success.
int setBoardFromFen(Board& board, const char* fen);

// Writes the board as FEN into buffer (FenBufferSize bytes); the last field is
// moveCount (the moves applied since the position was set). A castling right
// is written K/Q/k/q when its rook is the outermost on that side of the king,
// otherwise as the rook's file (upper case for white), so the text reads back
// to the same rights. Standard chess, with its rooks in the corners, is
// written with K, Q, k and q only.
void boardToFen(const Board& board, int moveCount, char* buffer);

// Prints the board diagram and the side to move on standard output.
void printBoard(const Board& board);
