// Move-tree counting: perft, divide and detailed perft counts.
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
// cleared when they are released; the buffers live for one run only. The
// board layer only counts on `board`; `engine` is for the perft suite.
struct PerftTester {
    Engine* engine = nullptr;
    Board* board = nullptr;
    MoveList* plyLists = nullptr;           // 128 lists, one per remaining depth
    DivideResult* divideResults = nullptr;  // MaxMoves entries (divide only)
    std::int32_t rootMoveCount = 0;
    std::uint64_t nodes = 0;
    std::uint64_t captures = 0;
    std::uint64_t enPassants = 0;
    std::uint64_t promotions = 0;
    std::uint64_t castles = 0;
    std::uint64_t checks = 0;
    std::uint64_t mates = 0;
};

// ---- Counting (the reports that print them are the development modes') ----

// Leaf count below the board's position, remaining depth 1..depth, using
// lists[0..depth] as the move lists of the remaining depths.
std::uint64_t countNodes(Board& board, MoveList* lists, int depth);

// Like countNodes on tester.board, classifying every legal leaf move into
// the tester's counters (which the caller zeroes).
void countNodesDetailed(PerftTester& tester, int depth);

// Every legal root move of tester.board with the leaf count below it, into
// tester.divideResults[0..rootMoveCount).
void countDivide(PerftTester& tester, int depth);

// The per-run move lists (and divide's results); false, logged, when memory
// is short.
bool allocatePerftBuffers(PerftTester& tester, bool withDivide);
void releasePerftBuffers(PerftTester& tester);

// Leaf count of the legal move tree of depth 1..127 below the board's
// position, without report (used by the tests and tools). Returns 0 for a
// depth outside 1..127 or when the move lists cannot be allocated.
std::uint64_t countPerft(Board& board, int depth);
