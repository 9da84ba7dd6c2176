// The full evaluation: tempo, lazy shortcut, middle-game patterns, rook and
// queen terms, phase blending, strength blending and boards without kings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "eval/params.h"
#include "eval_fixture.h"

namespace {

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class EvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        pawns.allocate();
        evaluator.pawnTable = &pawns;
    }

    int evaluate(const char* fen) {
        const Board board = boardFromFen(fen);
        return evaluator.evaluate(board);
    }
    EvalTrace trace(const char* fen) {
        const Board board = boardFromFen(fen);
        EvalTrace t;
        evaluator.evaluate(board, &t);
        return t;
    }

    StrengthGuard fullStrength{0, 2600};
    PawnHashTable pawns;
    Evaluator evaluator;
};

TEST_F(EvaluatorTest, StartPositionScoresTheTempoForEitherSide) {
    EXPECT_EQ(evaluate(StartFen), 5);
    EXPECT_EQ(evaluate("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 5);
}

TEST_F(EvaluatorTest, LazyShortcutOnlyWhenStrictlyOutsideTheMarginedWindow) {
    // White is two rooks (1000) up in raw material.
    const Board white = boardFromFen("4k3/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 0 1");
    const Board black = boardFromFen("4k3/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b - - 0 1");
    const int fullWhite = evaluator.evaluate(white);
    const int fullBlack = evaluator.evaluate(black);
    ASSERT_NE(fullWhite, 1000);
    ASSERT_NE(fullBlack, -1000);
    struct Case {
        const Board* board;
        int alpha, beta, expected;
    };
    const Case cases[] = {
        {&white, 500, 600, 1000},                                          // 1000 - 324 = 676 > 600
        {&white, 500, 675, 1000},          {&white, 500, 676, fullWhite},  // 676 is not above 676
        {&white, 1325, 1400, 1000},                                        // 1000 + 324 = 1324 < 1325
        {&white, 1324, 1400, fullWhite},   {&white, -32000, 32000, fullWhite},
        {&black, -1400, -1325, -1000},                                   // -1000 - 324 = -1324 > -1325
        {&black, -1400, -1324, fullBlack}, {&black, -675, -600, -1000},  // -1000 + 324 = -676 < -675
        {&black, -676, -600, fullBlack},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evaluator.evaluateLazy(*c.board, c.alpha, c.beta), c.expected) << c.alpha << ".." << c.beta;
    }
}

TEST_F(EvaluatorTest, MiddleGamePatternsCountOncePerPattern) {
    struct Case {
        const char* fen;
        int patterns;
    };
    const Case cases[] = {
        {StartFen, 0},
        {"4k3/8/8/8/8/3N4/3P4/4K3 w - - 0 1", -20},   // d2 blocked by own knight
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", -20},   // e2 blocked by enemy knight
        {"4k3/3pp3/3nN3/8/8/8/8/4K3 w - - 0 1", 40},  // d7 and e7 blocked
        {"4k3/Np6/p7/8/8/8/8/4K3 w - - 0 1", -100},   // knight a7 trapped
        {"4k3/Np6/8/8/8/8/8/4K3 w - - 0 1", 0},       // a6 pawn missing: not trapped
        {"4k3/6pN/7p/8/8/8/8/4K3 w - - 0 1", -100},   // knight h7 trapped
        {"4k3/8/8/8/8/P7/nP6/4K3 w - - 0 1", 100},    // Black knight a2 trapped
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -100},   // bishop a7 trapped
        {"4k3/8/8/8/8/6P1/7b/4K3 w - - 0 1", 100},    // Black bishop h2 trapped
        {"4k3/8/8/8/8/8/8/5KRR w - - 0 1", -50},      // two rooks, one pattern
        {"4k3/p7/8/8/8/8/8/RK6 w - - 0 1", -50},
        {"4k3/p7/8/8/8/8/8/R2K4 w - - 0 1", 0},  // king on the d-file
        {"4k3/p7/8/8/8/8/6K1/7R w - - 0 1", 0},  // king off the back rank
        {"rk6/8/8/8/8/8/P7/4K3 w - - 0 1", 50},
        {"5krr/8/8/8/8/8/8/5KRR w - - 0 1", 0},         // both sides: cancels
        {"4k3/Np5B/p5p1/8/8/8/8/4K3 w - - 0 1", -200},  // knight a7 and bishop h7
    };
    for (const Case& c : cases) EXPECT_EQ(trace(c.fen).patterns, c.patterns) << c.fen;
}

TEST_F(EvaluatorTest, TrappedKnightWeighsByPhase) {
    struct Case {
        const char* fen;
        int phase;
        int expectedShare;  // -100 * phase / 24
    };
    const Case cases[] = {
        {"rnbqkbnr/Np1ppppp/p1p5/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1", 24, -100},
        {"rn2k1nr/Np1ppppp/p1p5/8/8/8/PPPPPPPP/R3K1NR w - - 0 1", 12, -50},
    };
    for (const Case& c : cases) {
        const EvalTrace t = trace(c.fen);
        ASSERT_EQ(t.phase, c.phase) << c.fen;
        EXPECT_EQ(t.patterns, -100) << c.fen;
        // The same blend without the pattern: only the middle-game sum loses it.
        const int blended = (t.mg * t.phase + t.eg * (FullPhase - t.phase)) / FullPhase;
        const int without = ((t.mg + 100) * t.phase + t.eg * (FullPhase - t.phase)) / FullPhase;
        EXPECT_EQ(t.score, blended) << c.fen;
        EXPECT_NEAR(blended - without, c.expectedShare, 1) << c.fen;
    }
}

TEST_F(EvaluatorTest, RookAndQueenFileAndSeventhRankTerms) {
    // White's piece terms in each phase (piece-square + mobility + bonuses).
    struct Case {
        const char* fen;
        int middle, end;
    };
    const Case cases[] = {
        // Rb7: half-open file (10), seventh with the king on h8 (20), 10 squares.
        {"7k/1R6/8/1p6/8/8/8/6K1 w - - 0 1", -2 + 32 + 10 + 20, 32 + 10 + 20},
        // Rb7: open file (20), seventh (20), 14 squares.
        {"7k/1R6/8/7p/8/8/8/6K1 w - - 0 1", -2 + 48 + 20 + 20, 48 + 20 + 20},
        // No enemy king on rank 8 and no enemy pawn on rank 7: no seventh bonus.
        {"8/1R6/6k1/7p/8/8/8/6K1 w - - 0 1", -2 + 48 + 20, 48 + 20},
        // Qb7: 23 squares, seventh (10).
        {"7k/1Q6/8/7p/8/8/8/6K1 w - - 0 1", 21 + 10, 0 + 21 + 10},
    };
    for (const Case& c : cases) {
        const EvalTrace t = trace(c.fen);
        EXPECT_EQ(t.pieces[White][MiddleGame], c.middle) << c.fen;
        EXPECT_EQ(t.pieces[White][Endgame], c.end) << c.fen;
    }
}

TEST_F(EvaluatorTest, KnightOutpostNeedsPawnSupportAndNoEnemyPawnAttack) {
    // Knight d5 (outpost 32) on otherwise identical boards.
    const EvalTrace supported = trace("4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1");
    const EvalTrace unsupported = trace("4k3/8/8/3N4/8/7P/8/4K3 w - - 0 1");
    const EvalTrace attacked = trace("4k3/8/2p5/3N4/4P3/8/8/4K3 w - - 0 1");
    // Knight d5: piece-square 4 / 8, eight squares.
    EXPECT_EQ(supported.pieces[White][MiddleGame], 4 + 24 + 32);
    EXPECT_EQ(supported.pieces[White][Endgame], 8 + 24 + 32);
    EXPECT_EQ(unsupported.pieces[White][MiddleGame], 4 + 24);
    // The c6 pawn attacks d5 itself but none of the knight's eight squares.
    EXPECT_EQ(attacked.pieces[White][MiddleGame], 4 + 24);
}

TEST_F(EvaluatorTest, PhaseAboveTwentyFourIsNotClamped) {
    const EvalTrace t = trace("rnbqkbnr/pppppppp/8/8/8/3QQ3/PPP2PPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(t.phase, 32);
    EXPECT_EQ(t.score, (t.mg * 32 + t.eg * (24 - 32)) / 24);
}

TEST_F(EvaluatorTest, StrengthLimitBlendsInPositionNoise) {
    const char* fens[] = {StartFen, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                          "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 3",
                          "8/8/4k3/8/2R5/8/4K3/6b1 w - - 0 1"};
    for (const char* fen : fens) {
        const Board board = boardFromFen(fen);
        const int plain = evaluator.evaluate(board);
        const int noise = static_cast<int>(board.key % 200) - 100;
        {
            StrengthGuard weakest(1, 1000);
            EXPECT_EQ(evaluator.evaluate(board), board.sideToMove == White ? noise : -noise) << fen;
        }
        {
            StrengthGuard strongest(1, 2600);
            EXPECT_EQ(evaluator.evaluate(board), plain) << fen;
        }
        {
            StrengthGuard middle(1, 1800);  // k = 50
            const int white = board.sideToMove == White ? plain : -plain;
            const int mixed = (50 * noise + 50 * white) / 100;
            EXPECT_EQ(evaluator.evaluate(board), board.sideToMove == White ? mixed : -mixed) << fen;
        }
    }
}

TEST_F(EvaluatorTest, BoardsWithoutAKingEvaluateSafelyAndSymmetrically) {
    // Evaluated under the sanitizers too: no table may be read out of bounds.
    const char* fens[] = {
        "8/8/8/8/8/8/8/R7 w - - 0 1",     // rook, no kings
        "8/8/8/8/8/8/8/4K2R w - - 0 1",   // rook against no king
        "4k3/8/8/8/8/8/4P3/8 w - - 0 1",  // pawn without its king
        "8/4P3/8/8/8/8/8/4K3 b - - 0 1",  // passed pawn, no enemy king
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w - - 0 1",
        "r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R6R w - - 0 1",
        "8/8/8/8/8/8/8/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        const int score = evaluate(fen);
        EXPECT_LT(std::abs(score), 32000) << fen;
        EXPECT_EQ(evaluate(mirrorFen(fen).c_str()), score) << fen;
    }
}

TEST_F(EvaluatorTest, RecognisedEndingIsReturnedBeforeEveryOtherStep) {
    StrengthGuard weakest(1, 1000);  // not even the noise applies
    EXPECT_EQ(evaluate("k7/8/2K5/8/8/8/8/7R w - - 0 1"), 605);
    EXPECT_EQ(evaluate("8/8/3k4/8/8/8/8/2B1K3 b - - 0 1"), 0);
}

}  // namespace
