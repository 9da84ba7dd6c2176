// Evaluator::evaluateCached, the search's evaluation: always the score the
// lazy evaluation gives, whether it comes from the cache or not.
#include <gtest/gtest.h>

#include "board/makemove.h"
#include "board/movegen.h"
#include "eval_fixture.h"

namespace {

class EvalCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        pawns.allocate();
        evaluator.pawnTable = &pawns;
    }

    // Walks the legal tree (so every position comes back many times, by
    // transposition and by the walk returning), comparing each position's
    // cached score with the lazy evaluation, in a full window and in one
    // where the lazy shortcut may apply.
    void walk(Board& board, int depth) {
        for (const int window : {32000, 200}) {
            const int fresh = evaluator.evaluateLazy(board, -window, window);
            ASSERT_EQ(evaluator.evaluateCached(board, -window, window), fresh) << board.key;
            ASSERT_EQ(evaluator.evaluateCached(board, -window, window), fresh) << board.key;
        }
        if (depth == 0) return;
        MoveEntry entries[MaxMoves];
        const int count = generateMoves(board, entries, isInCheck(board));
        for (int i = 0; i < count; ++i) {
            UndoInfo undo;
            if (!makeLegalMove(board, entries[i].move, undo)) continue;
            walk(board, depth - 1);
            unmakeLegalMove(board, entries[i].move, undo);
            if (HasFatalFailure()) return;
        }
    }

    PawnHashTable pawns;
    Evaluator evaluator;
};

}  // namespace

TEST_F(EvalCacheTest, CachedScoresEqualTheEvaluationAlongTheTree) {
    StrengthGuard fullStrength{0, StrengthMaxElo};
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/8/4k3/8/2K5/3P4/8/8 w - - 0 1",  // a recognised ending
    };
    for (const char* fen : fens) {
        Board board = boardFromFen(fen);
        SCOPED_TRACE(fen);
        walk(board, 2);
        if (HasFatalFailure()) return;
    }
}

TEST_F(EvalCacheTest, LimitedStrengthScoresAreNeverServedFromTheCache) {
    const Board board = boardFromFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    int full;
    {
        StrengthGuard fullStrength{0, StrengthMaxElo};
        full = evaluator.evaluateCached(board, -32000, 32000);
    }
    // The noise of a weakened engine changes the score; a cached full-strength
    // score must not stand in for it, nor a weakened score for the full one.
    StrengthGuard weak{1, StrengthMinElo};
    const int limited = evaluator.evaluate(board);
    ASSERT_NE(limited, full);
    EXPECT_EQ(evaluator.evaluateCached(board, -32000, 32000), limited);
    strengthLimited = 0;
    EXPECT_EQ(evaluator.evaluateCached(board, -32000, 32000), full);
}
