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

#include "board/move.h"

// Short algebraic text of a move (no check sign), disambiguated against the
// position's pseudo-legal moves `others`; text needs MoveTextSize bytes.
void shortAlgebraic(Move move, const MoveEntry* others, int otherCount, char* text);
