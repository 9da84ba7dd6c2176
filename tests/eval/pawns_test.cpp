// Pawn structure, passed pawns and the pawn hash table.
#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace {

uint64_t squares(std::initializer_list<int> list) {
    uint64_t set = 0;
    for (int s : list) set |= 1ull << s;
    return set;
}

TEST(PawnStructure, TermsAndPassedSets) {
    struct Case {
        const char* fen;
        int middle, end;  // White minus Black
        uint64_t passedWhite, passedBlack;
    };
    const Case cases[] = {
        // Every pawn has neighbours; none passed, doubled or backward.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0, 0},
        // e2 and e4 alone: both isolated, the rear one doubled, only the front passed.
        {"4k3/8/8/8/4P3/8/4P3/4K3 w - - 0 1", 20 - 50, -50, squares({E4}), 0},
        // d3 backward (e5 guards d4), c4 passed; e5 isolated.
        {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", (10 - 2 - 10) - (20 - 20), -10 + 20, squares({C4}), 0},
        // Mirror of the previous board.
        {"4k3/8/3p4/2p5/4P3/8/8/4K3 b - - 0 1", (20 - 20) - (10 - 2 - 10), -20 + 10, 0, squares({C5})},
        // An isolated passed pawn costs 20 and stays passed; a pawn level on a
        // neighbouring file does not stop it.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", (10 - 20) - (20 - 20), 0, squares({E5}), squares({D5})},
        // Doubled a-pawns beside a b-pawn: only the rear one is doubled.
        {"4k3/8/8/8/1P6/P7/P7/4K3 w - - 0 1", (-2 - 2 - 10), (-10), squares({A3, B4}), 0},
    };
    for (const Case& c : cases) {
        const Board board = boardFromFen(c.fen);
        PawnEntry entry;
        computePawnStructure(board, entry);
        EXPECT_EQ(entry.middleGameScore, c.middle) << c.fen;
        EXPECT_EQ(entry.endgameScore, c.end) << c.fen;
        EXPECT_EQ(entry.passed[White], c.passedWhite) << c.fen;
        EXPECT_EQ(entry.passed[Black], c.passedBlack) << c.fen;
        EXPECT_EQ(entry.key, board.pawnKey);
    }
}

// Passed-pawn terms alone: evaluatePawns minus the structure part.
void passedTerms(const Board& board, int& mg, int& eg) {
    PawnEntry structure;
    computePawnStructure(board, structure);
    mg = eg = 0;
    evaluatePawns(board, nullptr, mg, eg);
    mg -= structure.middleGameScore;
    eg -= structure.endgameScore;
}

TEST(PassedPawns, BonusBlockersSupportAndKingDistances) {
    struct Case {
        const char* fen;
        int middle, end;  // White minus Black
    };
    const Case cases[] = {
        // e7, e8 free, undefended; kings e1 and h8: 95 and 191 + 3 - (6 - 1).
        {"7k/4P3/8/8/8/8/r7/4K3 w - - 0 1", 95, 189},
        // Own piece on the stop square costs nothing.
        {"4N2k/4P3/8/8/8/8/r7/4K3 w - - 0 1", 95, 189},
        // Enemy blocker on e8 halves, support from d6 restores; d6 adds 45/90.
        {"4n2k/4P3/3P4/8/8/8/8/4K3 w - - 0 1", 95 + 45, (191 + 3 - 5) + (90 + 4 - 4)},
        // Blocked and unsupported: half the bonus (95/2 = 47, 191/2 = 95).
        {"4n2k/4P3/8/8/8/8/8/4K3 w - - 0 1", 95 - 47, 191 - 95 + 3 - 5},
        // The mirror for Black: e2 pawn, kings e8 and h1.
        {"4k3/R7/8/8/8/8/4p3/7K b - - 0 1", -95, -189},
    };
    for (const Case& c : cases) {
        int mg, eg;
        passedTerms(boardFromFen(c.fen), mg, eg);
        EXPECT_EQ(mg, c.middle) << c.fen;
        EXPECT_EQ(eg, c.end) << c.fen;
    }
}

TEST(PawnHashTable, AllocationShapeAndRelease) {
    PawnHashTable table;
    ASSERT_EQ(table.allocate(), 1);
    EXPECT_EQ(table.entryCount, 65536u);
    EXPECT_EQ(table.indexMask, 65535u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.entries) % 64, 0u);
    bool hit = true;
    table.probe(0x1234, hit);
    EXPECT_FALSE(hit);
    table.release();
    EXPECT_EQ(table.entries, nullptr);
    EXPECT_EQ(table.allocation, nullptr);
}

TEST(PawnHashTable, CachedStructureIsSharedAndEqualsAFreshComputation) {
    PawnHashTable table;
    ASSERT_EQ(table.allocate(), 1);
    // Same pawns, different pieces and kings.
    const Board first = boardFromFen("4k3/4P3/8/2p5/8/8/8/4K3 w - - 0 1");
    const Board second = boardFromFen("7k/4P3/3r4/2p5/8/8/1Q6/K7 b - - 0 1");
    ASSERT_EQ(first.pawnKey, second.pawnKey);

    int mg1 = 0, eg1 = 0;
    evaluatePawns(first, &table, mg1, eg1);
    bool hit = false;
    const PawnEntry* slot = table.probe(first.pawnKey, hit);
    ASSERT_TRUE(hit);
    PawnEntry fresh;
    computePawnStructure(second, fresh);
    EXPECT_EQ(slot->middleGameScore, fresh.middleGameScore);
    EXPECT_EQ(slot->endgameScore, fresh.endgameScore);
    EXPECT_EQ(slot->passed[White], fresh.passed[White]);
    EXPECT_EQ(slot->passed[Black], fresh.passed[Black]);

    // The second board hits the cache but its king distances still count.
    int cachedMg = 0, cachedEg = 0, uncachedMg = 0, uncachedEg = 0;
    evaluatePawns(second, &table, cachedMg, cachedEg);
    evaluatePawns(second, nullptr, uncachedMg, uncachedEg);
    EXPECT_EQ(cachedMg, uncachedMg);
    EXPECT_EQ(cachedEg, uncachedEg);
    EXPECT_NE(cachedEg, eg1);
}

TEST(PawnHashTable, SlotHoldingAnotherStructureIsOverwritten) {
    PawnHashTable table;
    ASSERT_EQ(table.allocate(), 1);
    const Board board = boardFromFen("4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1");
    bool hit = true;
    PawnEntry* slot = table.probe(board.pawnKey, hit);
    // A different structure with the same slot index and absurd scores.
    PawnHashTable::store(slot, board.pawnKey ^ (1ull << 40), ~0ull, ~0ull, 9999, 9999);

    int mg = 0, eg = 0, freshMg = 0, freshEg = 0;
    evaluatePawns(board, &table, mg, eg);
    evaluatePawns(board, nullptr, freshMg, freshEg);
    EXPECT_EQ(mg, freshMg);
    EXPECT_EQ(eg, freshEg);
    EXPECT_EQ(slot->key, board.pawnKey);
}

TEST(PawnHashTable, BoardWithoutPawnsNeverTouchesTheTable) {
    PawnHashTable table;
    ASSERT_EQ(table.allocate(), 1);
    Evaluator evaluator;
    evaluator.pawnTable = &table;
    evaluator.evaluate(boardFromFen("r3k3/8/8/8/8/8/8/4K2R w - - 0 1"));
    for (uint32_t i = 0; i < table.entryCount; ++i) ASSERT_EQ(table.entries[i].key, 0u) << i;
}

TEST(PawnHashTable, EvaluationWithoutStorageEqualsCachedEvaluation) {
    StrengthGuard fullStrength(0, 2600);
    PawnHashTable table;
    ASSERT_EQ(table.allocate(), 1);
    PawnHashTable empty;  // never allocated: as after an allocation failure
    Evaluator cached, uncached;
    cached.pawnTable = &table;
    uncached.pawnTable = &empty;
    for (const std::string& fen : fensOfFile("wac.epd")) {
        const Board board = boardFromFen(fen.c_str());
        EXPECT_EQ(cached.evaluate(board), uncached.evaluate(board)) << fen;
        EXPECT_EQ(cached.evaluate(board), uncached.evaluate(board)) << fen;  // now a cache hit
    }
}

}  // namespace
