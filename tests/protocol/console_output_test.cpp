// The console search line of ConsoleOutput: layout, score texts (pawns and
// mates), bound marks, speed with a zero time, the indented multi-PV form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/types.h"
#include "main/settings.h"
#include "protocol/output.h"
#include "search/score.h"

namespace {

struct ConsoleLineCase {
    int index;
    int depth;
    unsigned selDepth;
    int bound;
    double elapsed;
    unsigned long long nodes;
    int score;
    std::vector<Move> pv;
    const char* expected;
};

// The moves are built once for the cases: a knight move, a double push, and an en passant capture
// that prints with an e.p suffix.
const Move KnightG1F3 = buildMove(G1, F3, Knight);
const Move PawnE7E5 = buildDoublePush(E7, E5);
const Move PawnE5D6EnPassant = buildEnPassant(E5, D6);

TEST(ConsoleLine, MatchesTheFixedLayout) {
    // The speed column is nodes per millisecond: 500000 / 1234.567 gives 405, and 4000000 / 2000
    // gives 2000. Scores are centipawns shown as pawns. The mate texts fit 32000 minus the score
    // counted in plies: 1 gives M1, 5 gives M3 and 2 gives -M1, while 31743 still prints as pawns.
    // An upper bound is marked '-' and a lower one '+'.
    const ConsoleLineCase cases[] = {
        {1,
         5,
         12,
         BoundExact,
         1234567.0,
         500000,
         35,
         {KnightG1F3, PawnE7E5},
         " 5/12  00:00:01.234 500000    405   +0.35 Ng1-f3 e7-e5 "},
        {1,
         10,
         3,
         BoundUpper,
         2000000.0,
         4000000,
         -150,
         {PawnE5D6EnPassant},
         "10/3 - 00:00:02.000 4000000   2000   -1.50 e5xd6e.p "},
        {1, 7, 9, BoundLower, 1000000.0, 1000, 0, {KnightG1F3}, " 7/9 + 00:00:01.000 1000      1   +0.00 Ng1-f3 "},
        {1,
         12,
         20,
         BoundExact,
         61000000.0,
         0,
         31999,
         {KnightG1F3},
         "12/20  00:01:01.000 0      0     +M1 Ng1-f3 "},
        {1, 12, 20, BoundExact, 1000.0, 0, 31995, {}, "12/20  00:00:00.001 0      0     +M3 "},
        {1, 3, 3, BoundExact, 1000.0, 0, -31998, {}, " 3/3   00:00:00.001 0      0     -M1 "},
        {1, 3, 3, BoundExact, 1000.0, 0, 31743, {}, " 3/3   00:00:00.001 0      0 +317.43 "},
        // A zero time counts as 16 ms for the speed.
        {1, 1, 1, BoundExact, 0.0, 32000, 20, {}, " 1/1   00:00:00.000 32000   2000   +0.20 "},
        // A null move in the line gives an empty text and its blank.
        {1,
         2,
         2,
         BoundExact,
         1000.0,
         10,
         5,
         {KnightG1F3, NullMove},
         " 2/2   00:00:00.001 10     10   +0.05 Ng1-f3  "},
        // Lines after the first of a multi-PV search are indented.
        {2,
         9,
         14,
         BoundExact,
         3000000.0,
         900000,
         -20,
         {KnightG1F3},
         "       00:00:03.000 900000    300   -0.20 Ng1-f3 "},
    };
    for (const ConsoleLineCase& c : cases) {
        char line[LineBufferSize];
        formatConsoleLine(line, c.index, c.depth, c.score, c.pv.data(), static_cast<int>(c.pv.size()), c.nodes,
                          c.elapsed, c.selDepth, c.bound);
        EXPECT_EQ(std::string(line), c.expected);
    }
}

// 127 promotions with the largest node count and a huge time: the written text stays shorter than
// the buffer, and its start still holds the moves in their promotion form.
TEST(ConsoleLine, LongLinesStayInsideTheBuffer) {
    std::vector<Move> pv(127, buildMove(A7, A8, Pawn, NoPiece, Queen));
    char line[LineBufferSize];
    formatConsoleLine(line, 1, 127, 0, pv.data(), static_cast<int>(pv.size()), ~0ull, 1e18, 127, BoundExact);
    EXPECT_LT(std::string(line).size(), static_cast<size_t>(LineBufferSize));
    EXPECT_NE(std::string(line).find("a7-a8=Q a7-a8=Q "), std::string::npos);
}

}  // namespace
