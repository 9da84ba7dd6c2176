// Special endgames: draws, mates against a lone king, king and pawn against
// king, scale factors, and the KPK bitbase against its retrograde analysis.
#include <gtest/gtest.h>

#include <vector>

#include "eval/endgame.h"
#include "eval/kpk.h"
#include "eval_fixture.h"

namespace {

struct FinalCase {
    const char* fen;
    int score;  // side to move's view
};

TEST(Endgame, FinalScores) {
    const FinalCase cases[] = {
        // Insufficient material and the dead minor-piece endings.
        {"8/8/3k4/8/8/3K4/8/8 w - - 0 1", 0},
        {"8/8/3k4/8/8/3K4/8/6N1 w - - 0 1", 0},
        {"8/8/3k4/8/8/3K4/8/6b1 b - - 0 1", 0},
        {"8/8/3k4/8/8/3K4/8/5NN1 w - - 0 1", 0},
        {"8/8/3k4/8/8/3K4/8/4nn2 w - - 0 1", 0},
        {"8/8/2nk4/8/8/3K4/8/6N1 w - - 0 1", 0},
        {"8/8/2bk4/8/8/3K4/8/6N1 w - - 0 1", 0},
        {"8/8/2nk4/8/8/3K4/8/6B1 w - - 0 1", 0},
        {"8/8/2bk4/8/8/3K4/8/6B1 b - - 0 1", 0},
        // Rook: 500 + edge distance + king proximity.
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 605},
        {"k7/8/2K5/8/8/8/8/7R b - - 0 1", -605},
        {"8/8/8/8/4k3/8/8/4K2R w - - 0 1", 520},
        {"r7/8/8/8/4K3/8/8/4k3 b - - 0 1", 520},
        // Queen with Black: 975 + 80 + 25.
        {"6q1/8/8/8/8/2k5/8/K7 b - - 0 1", 1080},
        {"6q1/8/8/8/8/2k5/8/K7 w - - 0 1", -1080},
        // King and pawn against king.
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 132},
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -132},
        {"8/4k3/8/4K3/4P3/8/8/8 w - - 0 1", 0},
        {"8/4k3/8/4K3/4P3/8/8/8 b - - 0 1", -124},
        {"k7/8/K7/P7/8/8/8/8 w - - 0 1", 0},
        {"k7/8/K7/P7/8/8/8/8 b - - 0 1", 0},
        // The same with the colours exchanged.
        {"8/8/8/8/4p3/4k3/8/4K3 b - - 0 1", 132},
        {"8/8/8/8/4p3/4k3/8/4K3 w - - 0 1", -132},
        {"8/8/8/4p3/4k3/8/4K3/8 b - - 0 1", 0},
        {"8/8/8/4p3/4k3/8/4K3/8 w - - 0 1", -124},
        // Pawn files e..h read the mirrored a..d half of the bitbase.
        {"3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", 132},
        {"5k2/8/5K2/5P2/8/8/8/8 w - - 0 1", 132},
        // Seventh rank: promotion square free and not covered by the king.
        {"8/4P1k1/8/8/8/8/8/K7 w - - 0 1", 148},
        {"8/4Pk2/8/8/8/8/8/K7 w - - 0 1", 0},
    };
    Evaluator evaluator;
    for (const FinalCase& c : cases) {
        const Board board = boardFromFen(c.fen);
        const EndgameResult result = recogniseEndgame(board);
        EXPECT_EQ(result.isFinal, 1) << c.fen;
        EXPECT_EQ(result.score, c.score) << c.fen;
        EXPECT_EQ(evaluator.evaluate(board), c.score) << c.fen;
    }
}

TEST(Endgame, ScaleFactors) {
    struct Case {
        const char* fen;
        int scale;
    };
    const Case cases[] = {
        {"8/8/3k4/4p3/8/3K4/8/6N1 w - - 0 1", 8},   // knight against pawn
        {"8/8/3k4/4P3/8/3K4/8/6b1 w - - 0 1", 8},   // bishop against pawn, colours exchanged
        {"8/8/3k4/8/8/3K4/8/2n3R1 w - - 0 1", 8},   // rook against knight
        {"8/8/3k4/8/8/3K4/8/2B3r1 w - - 0 1", 8},   // rook against bishop
        {"8/8/3k4/8/2n5/3K4/8/5NN1 w - - 0 1", 2},  // two knights against a knight
        {"8/8/3k4/8/2b5/3K4/8/5NN1 w - - 0 1", 2},
        {"8/8/3k4/8/1nn5/3K4/8/5NN1 w - - 0 1", 2},
        {"8/8/3k4/8/2N5/3K4/8/5nb1 b - - 0 1", 2},  // knight and bishop against a knight
        {"8/8/3k4/8/2B5/3K4/8/5nb1 b - - 0 1", 2},
        {"8/8/3k4/8/2n5/3K4/8/5BB1 w - - 0 1", 4},  // two bishops against a knight
        {"8/8/3k4/8/2B5/3K4/8/5bb1 w - - 0 1", 4},
        {"8/8/3k4/8/8/3K4/8/5BB1 w - - 0 1", 32},     // two bishops alone: no case
        {"8/8/3k4/8/8/3K4/4P3/2n3R1 w - - 0 1", 32},  // extra pawn: no case
        {"8/8/3k4/8/8/3K4/8/2nn2R1 w - - 0 1", 32},
    };
    for (const Case& c : cases) {
        const Board board = boardFromFen(c.fen);
        const EndgameResult result = recogniseEndgame(board);
        EXPECT_EQ(result.isFinal, 0) << c.fen;
        EXPECT_EQ(result.scale, c.scale) << c.fen;
    }
}

TEST(Endgame, ScaleShrinksTheBlendedScore) {
    StrengthGuard fullStrength(0, 2600);
    Evaluator evaluator;
    const Board board = boardFromFen("8/8/3k4/8/8/3K4/8/2n3R1 w - - 0 1");
    EvalTrace t;
    const int score = evaluator.evaluate(board, &t);
    ASSERT_EQ(t.scale, 8);
    const int blended = (t.mg * t.phase + t.eg * (24 - t.phase)) / 24;
    EXPECT_EQ(score, blended * 8 / 32);
}

TEST(KpkBitbase, ConstantTableMatchesTheRetrogradeAnalysis) {
    std::vector<uint32_t> words(KpkWordCount);
    generateKpkBitbase(words.data());
    for (int i = 0; i < KpkWordCount; ++i) ASSERT_EQ(words[i], KpkBitbase[i]) << "word " << i;
}

TEST(KpkBitbase, SquaresOutsideTheBoardAreNoWin) {
    EXPECT_FALSE(kpkWins(White, White, NoSquare, E8, E5));
    EXPECT_FALSE(kpkWins(Black, White, E1, -1, E4));
}

}  // namespace
