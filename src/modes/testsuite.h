// Command-line test modes: the EPD test suite (best move / avoid move) and
// the static-exchange speed test.
#pragma once

class Engine;

// Searches every EPD position of the file with the Engine's limits and checks
// the move against bm/am. Returns 0 when the file cannot be opened, else 1.
int runTestSuite(Engine& engine, const char* fileName);

// Runs staticExchange on every legal move of every position of the file and
// reports the speed. Returns 0 when the file cannot be opened, else 1.
int runSeeTest(Engine& engine, const char* fileName);

#include "board/board.h"

// The move as the suite compares it with the bm/am moves: its SAN without a
// check or mate sign, so that "Qxf7" matches "bm Qxf7+;" as well as "bm
// Qxf7;". The board (the position before the move) is unchanged afterwards;
// text needs SanTextSize bytes.
void epdMoveText(Board& board, Move move, char* text);
