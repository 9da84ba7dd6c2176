// Parameter tables after initialisation: mirrored piece-square rows and
// mobility tables.
#include <gtest/gtest.h>

#include "eval/params.h"
#include "eval_fixture.h"

namespace {

::testing::Environment* const tablesEnvironment = ::testing::AddGlobalTestEnvironment(new EvalTablesEnvironment);

// Pairs every Black row with the White row of the same type slot read at square ^ 56; XOR with 56
// flips the three rank bits of a 0..63 index and keeps the three file bits, so square 6 pairs with
// 62 and 12 with 52.
TEST(PieceSquareTables, BlackAndWhiteRowsAreVerticalMirrors) {
    for (int type = 0; type < 8; ++type) {
        for (int square = 0; square < 64; ++square) {
            // A row code is colour * 8 + type, so each colour owns its own block of eight rows in
            // both phase tables.
            EXPECT_EQ(PieceSquareMiddle[Black * 8 + type][square],
                      PieceSquareMiddle[White * 8 + type][square ^ 56])
                << "type " << type << " square " << square;
            EXPECT_EQ(PieceSquareEnd[Black * 8 + type][square], PieceSquareEnd[White * 8 + type][square ^ 56])
                << "type " << type << " square " << square;
        }
    }
}

// Codes 0, 7, 8 and 15 are the first and last slot of each colour's block of eight; every square
// there must read zero in both phases.
TEST(PieceSquareTables, UnusedCodesAreZero) {
    for (int code : {0, 7, 8, 15}) {
        for (int square = 0; square < 64; ++square) {
            EXPECT_EQ(PieceSquareMiddle[code][square], 0);
            EXPECT_EQ(PieceSquareEnd[code][square], 0);
        }
    }
}

// One expected entry: the row is chosen from colour and type, and middle and end are the values
// for that square in the two phase tables.
struct SquareValue {
    int colour, type, square, middle, end;
};

// The Black knight and king on G8 repeat the White values on G1, which agrees with the vertical
// mirror checked above.
TEST(PieceSquareTables, ValuesReadFromTheDiagrams) {
    const SquareValue cases[] = {
        {White, Knight, G1, -24, -16}, {Black, Knight, G8, -24, -16}, {White, Knight, A8, -40, -40},
        {White, Pawn, E4, 20, 0},      {Black, Pawn, E5, 20, 0},      {White, Pawn, A4, -4, 0},
        {White, Bishop, B2, 8, 0},     {Black, Bishop, G7, 8, 0},     {White, Rook, A5, -4, 0},
        {White, Queen, D4, 0, 16},     {Black, Queen, A1, 0, -32},    {White, King, G1, 32, -30},
        {Black, King, G8, 32, -30},    {White, King, E1, 0, -30},     {White, King, D5, -32, 32},
        {White, King, H2, -16, -30},
    };
    for (const SquareValue& c : cases) {
        // Same row code as the tables use, colour * 8 + type.
        const int code = c.colour * 8 + c.type;
        EXPECT_EQ(PieceSquareMiddle[code][c.square], c.middle) << "code " << code << " square " << c.square;
        EXPECT_EQ(PieceSquareEnd[code][c.square], c.end) << "code " << code << " square " << c.square;
    }
}

// Each table is indexed by the count n of reachable squares; sizes 9, 14, 15 and 28 cover n from 0
// to 8, 13, 14 and 27, and both phases must hold the same value.
TEST(MobilityTables, ValuesByCountInBothPhases) {
    const int32_t* middle[] = {KnightMobility[MiddleGame], BishopMobility[MiddleGame], RookMobility[MiddleGame],
                               QueenMobility[MiddleGame]};
    const int32_t* end[] = {KnightMobility[Endgame], BishopMobility[Endgame], RookMobility[Endgame],
                            QueenMobility[Endgame]};
    const int sizes[] = {9, 14, 15, 28};
    for (int t = 0; t < 4; ++t) {
        for (int n = 0; n < sizes[t]; ++n) {
            // Knight, bishop and rook give 4 * (n - 2), the queen n - 2; for example a bishop with
            // n = 13 gives 4 * 11 = 44 and a queen with n = 27 gives 25.
            const int expected = t == 3 ? n - 2 : 4 * (n - 2);
            EXPECT_EQ(middle[t][n], expected) << "table " << t << " n " << n;
            EXPECT_EQ(end[t][n], expected) << "table " << t << " n " << n;
        }
    }
    // Spot values at the ends of the ranges trace the formula: knight n = 0 gives 4 * -2 = -8,
    // rook n = 14 gives 4 * 12 = 48.
    EXPECT_EQ(KnightMobility[MiddleGame][0], -8);
    EXPECT_EQ(BishopMobility[Endgame][13], 44);
    EXPECT_EQ(RookMobility[MiddleGame][14], 48);
    EXPECT_EQ(QueenMobility[Endgame][27], 25);
}

}  // namespace
