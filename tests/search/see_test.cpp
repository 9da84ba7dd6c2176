// Static exchange evaluation on hand-made positions.
#include "board/see.h"

#include <ostream>

#include "search_fixture.h"

namespace {

// expected is what staticExchange must return for move in fen, from the side to move's view; name
// also labels the instantiated test.
struct SeeCase {
    const char* name;
    const char* fen;
    const char* move;
    int expected;
};

// Negative values mark exchanges that lose material, such as d1d5, where the pawn recapture costs
// the queen: 100 less 975.
const SeeCase SeeCases[] = {
    {"PawnTakesUndefendedKnight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 325},
    {"QueenTakesPawnDefendedByPawn", "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -875},
    {"RookBatteryWinsDefendedRook", "3r2k1/3r4/8/8/8/8/3R4/3RK3 w - - 0 1", "d2d7", 500},
    {"BishopUncoversOwnQueen", "6k1/8/2n5/4p3/8/2B5/1Q6/6K1 w - - 0 1", "c3e5", 100},
    {"EnPassantSeesRookBehindVictim", "3qk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 100},
    {"KingMayNotRecaptureDefendedSquare", "6k1/5p2/8/8/8/1B6/8/K4R2 w - - 0 1", "f1f7", 100},
    {"KnightToPawnAttackedSquare", "4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1f3", -325},
    {"PawnPushToFreeSquare", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e3", 0},
    {"BlackRookTakesPawnDefendedOnce", "4k3/8/8/3r4/8/3P4/2P5/4K3 b - - 0 1", "d5d3", -400},
};

// A case as test lists and failure messages show it.
void PrintTo(const SeeCase& c, std::ostream* out) {
    *out << c.name << ": " << c.move << " in " << c.fen << " is worth " << c.expected;
}

class SeeTest : public ::testing::TestWithParam<SeeCase> {};

TEST_P(SeeTest, ExchangeValue) {
    const SeeCase& c = GetParam();
    auto engine = makeEngine(1);
    setFen(*engine, c.fen);
    // findMove returns 0 for a move not legal in the position, so a mistyped case fails here
    // instead of probing a bogus move.
    const Move move = findMove(*engine, c.move);
    ASSERT_NE(move, 0u) << c.move;
    EXPECT_EQ(staticExchange(engine->board, move), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Positions, SeeTest, ::testing::ValuesIn(SeeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The exchange value never exceeds the captured piece and never changes the board.
TEST(SeeTest, BoundedByVictimAndLeavesBoardAlone) {
    auto engine = makeEngine(1);
    setFen(*engine, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    const Board before = engine->board;
    MoveList list;
    // Passing false for in check fits this position, where white is not in check.
    const int count = generateLegalMoves(engine->board, list.moves, false);
    for (int i = 0; i < count; ++i) {
        const Move move = list.moves[i].move;
        EXPECT_LE(staticExchange(engine->board, move), SeeValue[moveCaptured(move)]);
    }
    // The whole Board is compared byte for byte, so staticExchange must leave every field, not
    // only the pieces, as it found them.
    EXPECT_EQ(std::memcmp(&before, &engine->board, sizeof(Board)), 0);
}

}  // namespace
