// initTables on an Engine: hash tables, links and the repeatable rebuild.
#include "search/tables.h"

#include <gtest/gtest.h>

#include <memory>

#include "eval/eval_fixture.h"
#include "search/engine.h"

namespace {

// Checks that initTables records the hash size and resets the key history, which is set to 7 first
// so that the reset shows. It also checks that the tables get storage and that the evaluator and
// perft tester are pointed at this engine's own members.
TEST(InitTables, AllocatesTablesAndLinksTheEngine) {
    auto engine = std::make_unique<Engine>();
    engine->keyHistoryCount = 7;
    initTables(*engine, 3);
    EXPECT_EQ(engine->hashMegabytes, 3);
    EXPECT_EQ(engine->keyHistoryCount, 0);
    // Over the 2 MB that the existing comment gives, 131072 entries come to 16 bytes per entry.
    EXPECT_EQ(engine->tt.entryCount, 131072u);  // 3 MB rounds down to 2 MB
    EXPECT_EQ(engine->pawnHash.entryCount, 65536u);
    EXPECT_TRUE(engine->pawnHash.hasStorage());
    EXPECT_EQ(engine->evaluator.pawnTable, &engine->pawnHash);
    EXPECT_EQ(engine->perftTester.engine, engine.get());
    EXPECT_EQ(engine->perftTester.board, &engine->board);
    // releaseTables must free the storage of both tables, so this test leaves nothing allocated
    // behind.
    engine->releaseTables();
    EXPECT_FALSE(engine->pawnHash.hasStorage());
    EXPECT_FALSE(engine->tt.hasStorage());
}

// A second initTables must replace both tables with empty ones rather than keep their entries, and
// must point evaluator.pawnTable at the rebuilt pawn hash again.
TEST(InitTables, SecondCallGivesFreshEmptyTables) {
    auto engine = std::make_unique<Engine>();
    initTables(*engine, 1);
    const Board board = boardFromFen("4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1");
    // Evaluating the board fills the pawn hash through evaluator.pawnTable, and the ASSERT below
    // confirms this before the rebuild is tested.
    engine->evaluator.evaluate(board);
    engine->tt.store(board.key, 0, 10, 8, 0, BoundExact);
    bool hit = false;
    engine->pawnHash.probe(board.pawnKey, hit);
    ASSERT_TRUE(hit);

    initTables(*engine, 1);
    engine->pawnHash.probe(board.pawnKey, hit);
    EXPECT_FALSE(hit);
    EXPECT_EQ(engine->tt.probe(board.key), nullptr);
    EXPECT_EQ(engine->evaluator.pawnTable, &engine->pawnHash);
    engine->releaseTables();
}

}  // namespace
