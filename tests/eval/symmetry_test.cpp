// Properties over a few thousand positions (perft suite, EPD suites and
// random playouts from them): a position and its colour mirror evaluate the
// same, and the cached pawn terms equal a fresh computation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "eval_fixture.h"

namespace {

#ifdef VEXLOR_SLOW_BUILD
// Upper bound on random plies played from each starting position; a playout ends earlier when the
// side to move has no legal move.
constexpr int PlayoutPlies = 12;
#else
constexpr int PlayoutPlies = 40;
#endif

// Deterministic pseudo-random numbers for the playouts.
struct Lcg {
    // The fixed seed makes every run replay the same playouts, so a failing position reproduces.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        // One 64-bit linear congruential step; unsigned multiplication and addition wrap modulo
        // 2^64.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps bits 33 to 63, the better-mixed high bits of an LCG, so the result is below 2^31.
        return static_cast<uint32_t>(state >> 33);
    }
};

// Concatenates the positions of the five files in the listed order; duplicates are kept.
std::vector<std::string> startingFens() {
    std::vector<std::string> fens;
    for (const char* file : {"perftsuite.epd", "wac.epd", "bk.epd", "mate2.fen", "mate3.fen"}) {
        const std::vector<std::string> more = fensOfFile(file);
        fens.insert(fens.end(), more.begin(), more.end());
    }
    return fens;
}

class EvaluationProperties : public ::testing::Test {
protected:
    // An ASSERT failure in SetUp stops the test before any evaluation; the pawn table is attached
    // so every evaluate call caches pawn structure in it.
    void SetUp() override {
        ASSERT_EQ(pawns.allocate(), 1);
        evaluator.pawnTable = &pawns;
    }

    // Checks one board; returns false after the first failure.
    bool check(const Board& board) {
        char fen[FenBufferSize];
        boardToFen(board, 0, fen);
        const std::string mirrored = mirrorFen(fen);
        Board flipped;
        if (!setBoardFromFen(flipped, mirrored.c_str())) {
            ADD_FAILURE() << "mirror rejected: " << mirrored;
            return false;
        }
        // The mirror is evaluated first so the original board's evaluation is the last write to
        // the pawn table, and the probe below finds its entry even if both keys share a slot.
        const int mirrorScore = evaluator.evaluate(flipped);
        EvalTrace trace;
        const int score = evaluator.evaluate(board, &trace);
        EXPECT_EQ(score, mirrorScore) << fen << " | " << mirrored;

        // The structure the evaluation just cached is the fresh one.
        bool cacheOk = true;
        // Skipped for a zero pawn key and when the trace reports endgameFinal, the cases in which
        // the test does not expect a cached entry for this board.
        if (board.pawnKey != 0 && !trace.endgameFinal) {
            bool hit = false;
            const PawnEntry* slot = pawns.probe(board.pawnKey, hit);
            PawnEntry fresh;
            computePawnStructure(board, fresh);
            // Requires a hit and equal scores and passed sets for both colours, indexed 0 and 1.
            cacheOk = hit && slot->middleGameScore == fresh.middleGameScore &&
                      slot->endgameScore == fresh.endgameScore && slot->passed[0] == fresh.passed[0] &&
                      slot->passed[1] == fresh.passed[1];
            EXPECT_TRUE(cacheOk) << fen;
        }
        ++checked;
        // The caller returns at the first false, so one failing board ends the whole test instead
        // of flooding the output.
        return score == mirrorScore && cacheOk;
    }

    // Same StrengthGuard arguments as the pawn-table test that compares cached and uncached
    // evaluations.
    StrengthGuard fullStrength{0, 2600};
    PawnHashTable pawns;
    Evaluator evaluator;
    int checked = 0;
};

TEST_F(EvaluationProperties, MirrorSymmetryAndPawnCacheOverSuitesAndPlayouts) {
    const std::vector<std::string> fens = startingFens();
    // Fewer than 500 starting positions means suite files failed to load, and the test stops here.
    ASSERT_GT(fens.size(), 500u);
    Lcg random;
    for (const std::string& fen : fens) {
        Board board;
        ASSERT_EQ(setBoardFromFen(board, fen.c_str()), 1) << fen;
        if (!check(board)) return;
        for (int ply = 0; ply < PlayoutPlies; ++ply) {
            MoveEntry moves[MaxMoves];
            // A count of zero is mate or stalemate, which ends this playout.
            const int count = generateLegalMoves(board, moves, isInCheck(board));
            if (count == 0) break;
            UndoInfo undo;
            // The move is chosen by random.next() % count and never unmade, so each ply continues
            // from the last and the next starting position gets a fresh board.
            makeMove(board, moves[random.next() % count].move, undo);
            if (!check(board)) return;
        }
    }
    // Counts starting positions plus playout positions, one per check call.
    EXPECT_GT(checked, 2000);
}

}  // namespace
