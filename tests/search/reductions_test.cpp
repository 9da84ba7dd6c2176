// The late-move reduction table, and that rebuilding the process-wide tables
// repeats them.
#include <gtest/gtest.h>

#include <cstring>

#include "eval/params.h"
#include "search/tables.h"

namespace {

class ReductionTables : public ::testing::Test {
protected:
    // The table is built once for the whole suite before the first test reads it.
    static void SetUpTestSuite() { buildReductionTable(); }
};

TEST_F(ReductionTables, KnownValues) {
    struct Case {
        int i, j, expected;
    };
    // Swapped pairs such as 3,4 and 4,3 give equal values, and the largest indices reach 6.
    const Case cases[] = {{2, 2, 0},  {3, 3, 0},   {3, 4, 1},   {4, 3, 1},   {10, 10, 2},
                          {8, 10, 2}, {16, 63, 4}, {63, 16, 4}, {63, 63, 6}, {5, 5, 1}};
    for (const Case& c : cases) EXPECT_EQ(ReductionTable[c.i][c.j], c.expected) << c.i << "," << c.j;
    // A reduction needs both indices at least 2: rows and columns 0 and 1 are all zero.
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(ReductionTable[0][k], 0);
        EXPECT_EQ(ReductionTable[k][0], 0);
        EXPECT_EQ(ReductionTable[1][k], 0);
        EXPECT_EQ(ReductionTable[k][1], 0);
    }
}

TEST_F(ReductionTables, SymmetricAndNeverFallingAsEitherIndexGrows) {
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            EXPECT_EQ(ReductionTable[i][j], ReductionTable[j][i]);
            EXPECT_GE(ReductionTable[i][j], 0);
            EXPECT_LE(ReductionTable[i][j], 6);
            // Each entry is at least its neighbour below along either index, so growing either
            // index never lowers the reduction.
            if (i > 0) {
                EXPECT_GE(ReductionTable[i][j], ReductionTable[i - 1][j]);
            }
            if (j > 0) {
                EXPECT_GE(ReductionTable[i][j], ReductionTable[i][j - 1]);
            }
        }
    }
}

class StaticTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initStaticTables(); }
};

TEST_F(StaticTables, RebuildingGivesIdenticalTables) {
    // Static so the copies stay off the stack; each is filled before the rebuild and compared byte
    // for byte after it, so any value that depends on an earlier build shows up as a difference.
    static int32_t middle[16][64], end[16][64], reductions[64][64], knight[2][9], queen[2][28];
    std::memcpy(middle, PieceSquareMiddle, sizeof middle);
    std::memcpy(end, PieceSquareEnd, sizeof end);
    std::memcpy(reductions, ReductionTable, sizeof reductions);
    std::memcpy(knight, KnightMobility, sizeof knight);
    std::memcpy(queen, QueenMobility, sizeof queen);
    initStaticTables();
    EXPECT_EQ(std::memcmp(middle, PieceSquareMiddle, sizeof middle), 0);
    EXPECT_EQ(std::memcmp(end, PieceSquareEnd, sizeof end), 0);
    EXPECT_EQ(std::memcmp(reductions, ReductionTable, sizeof reductions), 0);
    EXPECT_EQ(std::memcmp(knight, KnightMobility, sizeof knight), 0);
    EXPECT_EQ(std::memcmp(queen, QueenMobility, sizeof queen), 0);
}

}  // namespace
