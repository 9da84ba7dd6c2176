// The alpha-beta and quiescence searches on positions whose value is known:
// mates, stalemates, draws by rule, mate-distance pruning, quiescence choices.
#include "search_fixture.h"

namespace {

// Prepares the engine's per-search state as think does before a search.
void prepareSearch(Engine& engine) {
    engine.stopReason = StopNone;
    engine.searchMode = ModeFixedDepth;
    engine.pollCounter = 0;
    engine.nodes = 0;
    engine.selDepth = 0;
    engine.tt.newSearch();
}

int searchNode(Engine& engine, int depth, int ply, int alpha = -InfiniteScore, int beta = InfiniteScore) {
    prepareSearch(engine);
    return engine.alphaBeta(alpha, beta, depth, ply, 1, 1, isInCheck(engine.board));
}

int quiesceNode(Engine& engine, int qDepth, int ply, int alpha = -InfiniteScore, int beta = InfiniteScore) {
    prepareSearch(engine);
    return engine.quiesce(alpha, beta, qDepth, ply, 1, isInCheck(engine.board));
}

TEST(AlphaBetaTest, CheckmateScoresByPly) {
    auto engine = makeEngine(1);
    setFen(*engine, "3R2k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");  // black is mated
    for (int ply : {1, 2, 7}) {
        EXPECT_EQ(searchNode(*engine, 8, ply), ply - MateScore) << ply;
        EXPECT_EQ(quiesceNode(*engine, 0, ply), ply - MateScore) << ply;
    }
}

TEST(AlphaBetaTest, StalemateIsDrawButQuiescenceStandsPat) {
    auto engine = makeEngine(1);
    setFen(*engine, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // black to move, stalemated
    EXPECT_EQ(searchNode(*engine, 8, 3), 0);
    // Quiescence does not look for stalemate: the stand pat (a queen down) stands.
    EXPECT_LT(quiesceNode(*engine, 0, 3), -800);
}

TEST(AlphaBetaTest, FiftyMoveRuleDrawsUnlessMated) {
    auto engine = makeEngine(1);
    setFen(*engine, "6k1/8/8/8/8/8/1Q6/6K1 w - - 0 80");  // a queen up
    engine->board.halfMoveClock = 100;
    EXPECT_EQ(searchNode(*engine, 8, 1), 0);
    EXPECT_EQ(quiesceNode(*engine, 0, 1), 0);
    setFen(*engine, "3R2k1/5ppp/8/8/8/8/8/6K1 b - - 0 80");  // mated at clock 100
    engine->board.halfMoveClock = 100;
    EXPECT_EQ(searchNode(*engine, 8, 1), 1 - MateScore);
    EXPECT_EQ(quiesceNode(*engine, 0, 1), 1 - MateScore);
}

TEST(AlphaBetaTest, RepetitionWithinTheClockIsDraw) {
    auto engine = makeEngine(1);
    setFen(*engine, "6k1/8/8/8/8/8/2Q5/6K1 w - - 0 1");
    for (const char* text : {"g1h1", "g8h8", "h1g1", "h8g8"}) {
        const Move move = findMove(*engine, text);
        ASSERT_NE(move, 0u) << text;
        ASSERT_EQ(engine->playGameMove(move), 1) << text;
    }
    ASSERT_EQ(engine->board.halfMoveClock, 4);
    EXPECT_TRUE(engine->isRepetition());
    EXPECT_EQ(searchNode(*engine, 8, 1), 0);
    EXPECT_EQ(quiesceNode(*engine, 0, 1), 0);
    // The same keys behind an irreversible move are out of reach.
    engine->board.halfMoveClock = 3;
    EXPECT_FALSE(engine->isRepetition());
    EXPECT_GT(searchNode(*engine, 8, 1), 500);
}

TEST(AlphaBetaTest, MateDistancePruningReturnsAtOnce) {
    auto engine = makeEngine(1);
    // A mate in two plies from the root is already known: nothing at ply 2 can do better.
    EXPECT_EQ(searchNode(*engine, 16, 2, 31998, InfiniteScore), 31998);
    EXPECT_EQ(engine->nodes, 0u);
    // And a node at ply 3 cannot be mated sooner than in 3 plies.
    EXPECT_EQ(searchNode(*engine, 16, 3, -InfiniteScore, 3 - MateScore), 3 - MateScore);
    EXPECT_EQ(engine->nodes, 0u);
}

TEST(AlphaBetaTest, FindsMateInTwoAtDepthThree) {
    auto engine = makeEngine(4);
    // Two rooks roll the black king up the board.
    setFen(*engine, "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
    EXPECT_EQ(searchNode(*engine, 4 * OnePly, 0), MateScore - 3);
    EXPECT_EQ(engine->keyHistoryCount, 0);
}

TEST(QuiesceTest, LosingCaptureSkippedUnlessInCheck) {
    auto engine = makeEngine(1);
    // Rxd3 loses the rook to c2xd3; quiescence does not try it.
    setFen(*engine, "4k3/8/8/3r4/8/3P4/2P5/4K3 b - - 0 1");
    quiesceNode(*engine, -1, 1);
    EXPECT_EQ(engine->nodes, 0u);
    // In check, every evasion is searched, losing captures included.
    // Qxe1 (defended by the d3 knight) is white's only answer to the check.
    setFen(*engine, "k7/8/8/8/4Q3/3n4/6PP/4r2K w - - 0 1");
    ASSERT_TRUE(isInCheck(engine->board));
    const int value = quiesceNode(*engine, -1, 1);
    EXPECT_GT(value, -MateBound);  // not scored as checkmate
    EXPECT_LT(value, 0);
    EXPECT_GT(engine->nodes, 0u);
}

TEST(QuiesceTest, QuietChecksOnlyAtTheFirstQuiescencePly) {
    auto engine = makeEngine(1);
    // Only quiet checks are available to white (no captures): Qe2-e8 mates.
    setFen(*engine, "6k1/5ppp/8/8/8/8/4Q3/6K1 w - - 0 1");
    const int first = quiesceNode(*engine, 0, 1);
    EXPECT_EQ(first, MateScore - 2);  // mated at ply 2
    const uint64_t nodesWithChecks = engine->nodes;
    EXPECT_GT(nodesWithChecks, 0u);
    const int deeper = quiesceNode(*engine, -1, 1);
    EXPECT_LT(deeper, MateBound);
    EXPECT_EQ(engine->nodes, 0u);
}

TEST(QuiesceTest, EvasionAndCheckScores) {
    HistoryTable history = {};
    history[White][Knight][F3] = 77;
    MoveEntry entries[] = {
        {buildMove(G1, F3, Knight), 0},
        {buildMove(E7, E8, Pawn, NoPiece, Knight), 0},
        {buildMove(E7, E8, Pawn, NoPiece, Queen), 0},
        {buildMove(D1, D5, Queen, Pawn), 0},
    };
    scoreQuiescenceMoves(entries, 4, White, history);
    EXPECT_EQ(entries[0].move, buildMove(E7, E8, Pawn, NoPiece, Queen));
    EXPECT_EQ(entries[0].score, 65500);
    EXPECT_EQ(entries[1].score, 50000 + 1600 - 975);
    EXPECT_EQ(entries[2].score, QuietScoreBase + 77);
    EXPECT_EQ(entries[3].score, QuiescenceNeverScore);
}

}  // namespace
