// Move lists, the undo record of makeMove, and the two text forms of a move:
// coordinate text for the protocols (e2e4, e7e8q) and the long descriptive
// form of the divide listing and the test suites (Ng1-f3, e5xd6e.p, O-O-O).
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"

// One generated move with the ordering score the search gives it.
struct MoveEntry {
    Move move;
    std::int32_t score;
};

constexpr int MaxMoves = 256;

struct MoveList {
    std::int32_t count;
    MoveEntry moves[MaxMoves];
};

// What makeMove saves so that unmakeMove can restore the position.
struct UndoInfo {
    Key key;
    Key pawnKey;
    Move move;
    std::uint8_t castlingRights;
    std::uint8_t epFile;
    std::uint8_t halfMoveClock;
};

// Buffer size that holds any single move text with its terminating zero.
constexpr int MoveTextSize = 16;

// Coordinate form (4 or 5 characters). Castling is written as the king's
// destination (e1g1) unless chess960 is set, then as king takes rook (e1h1).
// Writes into text (at least MoveTextSize bytes) and returns it.
char* moveToText(Move move, int chess960, char* text);

// Coordinate forms (castling written as moveToText does with the chess960
// flag) joined by single spaces, no trailing space; empty for count 0. Stops
// before a move that would not fit into size bytes. Returns text.
char* movesToText(const Move* moves, int count, char* text, std::size_t size, int chess960 = 0);

// Long descriptive form; empty text for the null move. Returns text.
char* moveToLongText(Move move, char* text);
