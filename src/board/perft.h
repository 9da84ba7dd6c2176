// Move-tree counting: perft, divide, detailed perft and the perft suite.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"

class Engine;

// Perft runs need one move list per remaining depth, so depths are 1..127.
constexpr int MaxPerftDepth = 127;

// One legal root move of divide with the leaf count below it.
struct DivideResult {
    std::uint64_t count;
    char text[MoveTextSize];
};

// The Engine-owned record through which the perft drivers reach the Engine
// and its board. engine/board are set when the Engine's tables are set up and
// cleared when they are released; the buffers live for one run only.
struct PerftTester {
    Engine* engine = nullptr;
    Board* board = nullptr;
    MoveList* plyLists = nullptr;          // 128 lists, one per remaining depth
    DivideResult* divideResults = nullptr; // MaxMoves entries (divide only)
    std::int32_t rootMoveCount = 0;
    std::uint64_t nodes = 0;
    std::uint64_t captures = 0;
    std::uint64_t enPassants = 0;
    std::uint64_t promotions = 0;
    std::uint64_t castles = 0;
    std::uint64_t checks = 0;
    std::uint64_t mates = 0;
};

// The drivers run on tester.board and leave the position unchanged. They
// print their report (sendToGui) and return 1; a depth outside 1..127, a
// missing board or a failed allocation is reported in the log and returns 0.
int perft(PerftTester& tester, int depth);
int divide(PerftTester& tester, int depth);
int perftDetailed(PerftTester& tester, int depth);

// Checks every line of an EPD perft suite (";D<depth> <count>" fields) at the
// given depth and prints "score = passed / total". Positions are set through
// the Engine when tester.engine is set (clearing its transposition table),
// else on tester.board alone. Returns 0 when the file cannot be opened.
int runPerftSuite(PerftTester& tester, const char* fileName, int depth);

// Leaf count of the legal move tree of depth 1..127 below the board's
// position, without report (used by the tests and tools). Returns 0 for a
// depth outside 1..127 or when the move lists cannot be allocated.
std::uint64_t countPerft(Board& board, int depth);
