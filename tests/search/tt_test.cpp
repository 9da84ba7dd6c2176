// Transposition table: sizing, mate-score storage, the replacement rule,
// generations and the table without storage.
#include "search/tt.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Hash is a ceiling: a size between two powers of two rounds down.
TEST(TranspositionTableSizing, EntryCountForRequestedMegabytes) {
    struct Case {
        int megabytes;
        uint32_t entries;
    };
    const Case cases[] = {
        {-5, 65536},       {0, 65536},        {1, 65536},        {2, 131072},       {3, 131072},
        {4, 262144},       {5, 262144},       {32, 2097152},     {33, 2097152},     {9000, 1u << 29},
        {16383, 1u << 29}, {16384, 1u << 30}, {16385, 1u << 30}, {32768, 1u << 30}, {32769, 1u << 30},
    };
    for (const Case& c : cases) EXPECT_EQ(ttEntryCountFor(c.megabytes), c.entries) << c.megabytes << " MB";
}

TEST(TranspositionTableSizing, AllocateGivesAlignedZeroedBuckets) {
    for (int megabytes : {0, 1, 3}) {
        TranspositionTable tt;
        ASSERT_EQ(tt.allocate(megabytes), 1);
        EXPECT_EQ(tt.entryCount, ttEntryCountFor(megabytes));
        EXPECT_EQ(tt.indexMask, tt.entryCount - 4);
        EXPECT_EQ(tt.generation, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(tt.entries) % 64, 0u);
        EXPECT_GE(reinterpret_cast<char*>(tt.entries), static_cast<char*>(tt.allocation));
        EXPECT_LT(reinterpret_cast<char*>(tt.entries), static_cast<char*>(tt.allocation) + 64);
        for (uint32_t i = 0; i < tt.entryCount; i += 4099) EXPECT_EQ(tt.entries[i].key | tt.entries[i].data, 0u);
    }
}

class TranspositionTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(tt.allocate(1), 1); }

    // Keys that share one bucket: same low 32 bits, different high bits.
    static uint64_t bucketKey(int i) { return (static_cast<uint64_t>(i + 1) << 32) | 0x1234u; }

    TranspositionTable tt;
};

TEST_F(TranspositionTableTest, MateScoresAreStoredRelativeToTheNode) {
    struct Case {
        int score, storePly, probePly, stored, read;
    };
    const Case cases[] = {
        {32000 - 9, 5, 2, 31996, 31994},  // mate found 9 plies from the root
        {-(32000 - 9), 5, 2, -31996, -31994}, {31745, 3, 3, 31748, 31745},
        {31744, 5, 2, 31744, 31744},  // not a mate score
        {-31744, 5, 2, -31744, -31744},       {250, 7, 1, 250, 250},
    };
    for (const Case& c : cases) {
        tt.store(0xABCDEF, buildMove(E2, E4, Pawn), c.score, 20, c.storePly, BoundExact);
        const TTEntry* entry = tt.probe(0xABCDEF);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->storedScore(), c.stored) << c.score;
        EXPECT_EQ(ttScoreFromEntry(*entry, c.probePly), c.read) << c.score;
    }
}

// Tablebase wins and losses, like mates, are distances from the node that
// stored them; scores outside the band are kept as they are.
TEST_F(TranspositionTableTest, TablebaseScoresAreStoredRelativeToTheNode) {
    struct Case {
        int score, storePly, probePly, stored, read;
    };
    const Case cases[] = {
        {TablebaseWinScore - 5, 5, 2, TablebaseWinScore, TablebaseWinScore - 2},
        {5 - TablebaseWinScore, 5, 2, -TablebaseWinScore, 2 - TablebaseWinScore},
        {TablebaseWinBound, 3, 1, TablebaseWinBound + 3, TablebaseWinBound + 2},
        {TablebaseWinBound - 1, 3, 1, TablebaseWinBound - 1, TablebaseWinBound - 1},
        {1 - TablebaseWinBound, 3, 1, 1 - TablebaseWinBound, 1 - TablebaseWinBound},
    };
    for (const Case& c : cases) {
        tt.store(0xABCDEF, buildMove(E2, E4, Pawn), c.score, 20, c.storePly, BoundLower);
        const TTEntry* entry = tt.probe(0xABCDEF);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->storedScore(), c.stored) << c.score;
        EXPECT_EQ(ttScoreFromEntry(*entry, c.probePly), c.read) << c.score;
        EXPECT_FALSE(isMateScore(ttScoreFromEntry(*entry, c.probePly))) << c.score;
    }
}

TEST_F(TranspositionTableTest, FieldsRoundTrip) {
    const Move move = buildMove(G1, F3, Knight);
    tt.newSearch();
    tt.store(0x55, move, -123, 511, 0, BoundLower);
    const TTEntry* entry = tt.probe(0x55);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->bound(), BoundLower);
    EXPECT_EQ(entry->depth(), 511);
    EXPECT_EQ(entry->generation(), 1u);
    EXPECT_EQ(entry->storedScore(), -123);
    EXPECT_EQ(entry->move(), move);
    EXPECT_EQ(tt.probe(0x56), nullptr);
}

// Two threads writing one slot at once can leave the key word of one entry
// beside the data word of another; such a slot must read as absent for both
// keys, not as a result with the wrong score or move.
TEST_F(TranspositionTableTest, TornEntryReadsAsAbsent) {
    tt.store(bucketKey(0), buildMove(E2, E4, Pawn), 50, 20, 0, BoundExact);
    const TTEntry first = *tt.bucketOf(bucketKey(0));
    tt.clear();
    tt.store(bucketKey(1), buildMove(D2, D4, Pawn), -70, 8, 0, BoundLower);
    TTEntry* slot = tt.bucketOf(bucketKey(0));
    ASSERT_NE(tt.probe(bucketKey(1)), nullptr);
    slot->key = first.key;  // the first entry's key word, the second's data
    EXPECT_EQ(tt.probe(bucketKey(0)), nullptr);
    EXPECT_EQ(tt.probe(bucketKey(1)), nullptr);
}

TEST_F(TranspositionTableTest, StoreWithoutMoveKeepsTheOldMoveOfTheSamePosition) {
    const Move move = buildMove(D2, D4, Pawn);
    tt.store(bucketKey(0), move, 10, 8, 0, BoundLower);
    tt.store(bucketKey(0), 0, 20, 12, 0, BoundUpper);
    EXPECT_EQ(tt.probe(bucketKey(0))->move(), move);
    EXPECT_EQ(tt.probe(bucketKey(0))->depth(), 12);

    // An evicting store with move 0 leaves move 0.
    for (int i = 1; i < 4; ++i) tt.store(bucketKey(i), move, 0, 40, 0, BoundExact);
    tt.store(bucketKey(4), 0, 0, 4, 0, BoundExact);
    ASSERT_NE(tt.probe(bucketKey(4)), nullptr);
    EXPECT_EQ(tt.probe(bucketKey(4))->move(), 0u);
}

TEST_F(TranspositionTableTest, ReplacementVictims) {
    struct Case {
        int depths[4];
        int olderGeneration[4];  // 1: written in the previous search
        int victim;
    };
    const Case cases[] = {
        {{12, 8, 8, 20}, {0, 0, 0, 0}, 1},    // smallest depth, earliest on a tie
        {{12, 30, 8, 20}, {0, 1, 0, 0}, 1},   // an older entry goes first, even when deeper
        {{12, 30, 40, 20}, {0, 1, 1, 0}, 1},  // shallowest of the older ones
        {{12, 8, 8, 4}, {1, 1, 1, 1}, 3},    {{16, 16, 16, 16}, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        tt.clear();
        for (int i = 0; i < 4; ++i) {
            if (c.olderGeneration[i]) tt.store(bucketKey(i), 0, 0, c.depths[i], 0, BoundExact);
        }
        tt.newSearch();
        for (int i = 0; i < 4; ++i) {
            if (!c.olderGeneration[i]) tt.store(bucketKey(i), 0, 0, c.depths[i], 0, BoundExact);
        }
        tt.store(bucketKey(9), 0, 0, 1, 0, BoundExact);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(tt.probe(bucketKey(i)) == nullptr, i == c.victim)
                << "entry " << i << ", case victim " << c.victim;
        }
        EXPECT_NE(tt.probe(bucketKey(9)), nullptr);
    }
}

TEST_F(TranspositionTableTest, CutoffRulesAndGenerationRefresh) {
    struct Case {
        Bound bound;
        int score, entryDepth, nodeDepth, alpha, beta;
        int cuts;
    };
    const Case cases[] = {
        {BoundExact, 40, 8, 8, -100, 100, 1},   {BoundExact, 40, 7, 8, -100, 100, 0},
        {BoundUpper, -100, 8, 4, -100, 100, 1}, {BoundUpper, -99, 8, 4, -100, 100, 0},
        {BoundLower, 100, 8, 4, -100, 100, 1},  {BoundLower, 99, 8, 4, -100, 100, 0},
    };
    for (const Case& c : cases) {
        tt.clear();
        tt.store(0x77, 0, c.score, c.entryDepth, 0, c.bound);
        tt.newSearch();
        TTEntry* entry = tt.probe(0x77);
        ASSERT_NE(entry, nullptr);
        int score = 0;
        EXPECT_EQ(tt.cutoff(*entry, c.nodeDepth, c.alpha, c.beta, 0, score), c.cuts);
        EXPECT_EQ(entry->generation(), c.cuts ? 1u : 0u);
        if (c.cuts) {
            EXPECT_EQ(score, c.score);
        }
    }
}

TEST_F(TranspositionTableTest, RefreshedEntryIsProtectedFromReplacement) {
    for (int i = 0; i < 4; ++i) tt.store(bucketKey(i), 0, 0, 4 + i, 0, BoundExact);
    tt.newSearch();
    int score;
    ASSERT_EQ(tt.cutoff(*tt.probe(bucketKey(0)), 4, 0, 1, 0, score), 1);
    tt.store(bucketKey(8), 0, 0, 30, 0, BoundExact);
    EXPECT_NE(tt.probe(bucketKey(0)), nullptr);  // shallowest, but current now
    EXPECT_EQ(tt.probe(bucketKey(1)), nullptr);  // shallowest of the old ones
}

TEST_F(TranspositionTableTest, ClearEmptiesEveryEntryAndResetsTheGeneration) {
    for (int i = 0; i < 1000; ++i) tt.store(0x1000 + i * 7919ull, 0, i, 8, 0, BoundExact);
    tt.newSearch();
    tt.clear();
    EXPECT_EQ(tt.generation, 0u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(tt.probe(0x1000 + i * 7919ull), nullptr);
    const unsigned char* bytes = static_cast<const unsigned char*>(tt.allocation);
    for (size_t i = 0; i < tt.allocationBytes(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(TranspositionTableTest, GenerationWrapsAfterThirtyOneSearches) {
    for (int i = 0; i < 31; ++i) tt.newSearch();
    EXPECT_EQ(tt.generation, 31u);
    tt.newSearch();
    EXPECT_EQ(tt.generation, 0u);
}

TEST_F(TranspositionTableTest, TableWithoutStorageMissesAndIgnoresStores) {
    tt.release();
    EXPECT_FALSE(tt.hasStorage());
    tt.store(0x42, 0, 1, 4, 0, BoundExact);
    EXPECT_EQ(tt.probe(0x42), nullptr);
    tt.clear();
    tt.newSearch();
    EXPECT_EQ(tt.probe(0x42), nullptr);
}

}  // namespace

namespace {

// Only a 32-bit build can be made to fail reliably: 16384 MB does not fit
// its address space. The table must then be usable without storage.
TEST(TranspositionTableSizing, FailedAllocationLeavesAWorkingTableWithoutStorage) {
    if (sizeof(void*) != 4) GTEST_SKIP() << "64-bit address space";
    TranspositionTable tt;
    ASSERT_EQ(tt.allocate(1), 1);
    EXPECT_EQ(tt.allocate(16384), 0);
    EXPECT_FALSE(tt.hasStorage());
    tt.store(0x42, 0, 1, 4, 0, BoundExact);
    EXPECT_EQ(tt.probe(0x42), nullptr);
    tt.clear();
}

}  // namespace
