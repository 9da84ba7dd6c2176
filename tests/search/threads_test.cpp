// The multi-core search: helper threads that share the transposition table
// with the Engine's own search, start and stop with it and never change what
// a one-thread search does.
#include <gtest/gtest.h>

#include "eval/strength.h"
#include "search_fixture.h"

namespace {

// An Engine searching with `threads` threads and recording its reports.
struct ThreadedEngine {
    RecordingOutput output;
    std::unique_ptr<Engine> engine = makeEngine(8);
    explicit ThreadedEngine(int threads) {
        engine->attachOutput(&output);
        EXPECT_EQ(engine->setThreads(threads), threads);
    }
};

TEST(ThreadedSearch, FindsTheWinsOneThreadFinds) {
    struct Case {
        const char* fen;
        const char* best;
        int depth;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", 4},                                // back-rank mate
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7", 6},  // scholar's mate
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1h8", 6},                                        // mate in one
    };
    for (int threads : {2, 4}) {
        for (const Case& c : cases) {
            ThreadedEngine t(threads);
            setFen(*t.engine, c.fen);
            searchDepth(*t.engine, c.depth);
            EXPECT_EQ(moveText(t.engine->lastMove), c.best) << threads << " threads: " << c.fen;
            ASSERT_EQ(t.output.bestMoves.size(), 1u);
            EXPECT_EQ(t.output.bestMoves[0], StopNormal);
        }
    }
}

// "go nodes N" stops the search when the Engine's own thread has searched N
// nodes, however many helpers run beside it; the reports count all threads.
TEST(ThreadedSearch, NodeLimitCountsTheEnginesOwnNodes) {
    for (int threads : {1, 2, 3}) {
        for (uint64_t limit : {5000ull, 300000ull}) {
            ThreadedEngine t(threads);
            setFen(*t.engine, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
            t.engine->searchMode = ModeNodeLimit;
            t.engine->nodeLimit = limit;
            t.engine->think(0);
            // The limit is tested at every poll, so it is passed by a few
            // quiescence nodes at most.
            EXPECT_GE(t.engine->nodes, limit) << threads << " threads";
            EXPECT_LT(t.engine->nodes, limit + 100) << threads << " threads";
            // The helpers' nodes are part of the count (a short search may
            // end before a helper thread got to run).
            if (limit > 100000) {
                EXPECT_EQ(t.engine->searchedNodes() > t.engine->nodes, threads > 1) << threads << " threads";
            }
            EXPECT_NE(t.engine->lastMove, 0u);
        }
    }
}

// Searches stopped from inside (as a GUI's stop arrives through the poll),
// aborted, or ended by their clock, one after the other and with the number
// of threads changed in between: every one returns with the helpers idle.
TEST(ThreadedSearch, StopsAbortsAndResizesNeverHang) {
    struct StopAtDepth : RecordingOutput {
        Engine* engine = nullptr;
        int depth = 0;
        bool abort = false;
        void onLine(const RecordedLine& line) override {
            if (line.depth < depth) return;
            if (abort)
                engine->abortSearch();
            else
                engine->requestStop();
        }
    };
    StopAtDepth output;
    auto engine = makeEngine(8);
    engine->attachOutput(&output);
    output.engine = engine.get();
    const int threadCounts[] = {2, 4, 1, 3, 2};
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(engine->setThreads(threadCounts[round % 5]), threadCounts[round % 5]);
        engine->setStartPosition();
        output.bestMoves.clear();
        output.depth = 4 + round % 4;
        output.abort = round % 3 == 2;
        const bool ponder = round % 4 == 1;
        if (ponder) {
            ASSERT_EQ(engine->playGameMove(findMove(*engine, "e2e4")), 1);
        }
        engine->searchMode = round % 2 ? ModeInfinite : ModeMoveTime;
        engine->moveTime = 20000;
        engine->think(ponder ? 1 : 0);
        ASSERT_EQ(output.bestMoves.size(), 1u) << round;
        const int expected = output.abort ? StopAborted : ponder ? StopPondering : StopNormal;
        // A move-time search may end on its clock before the depth is reached.
        EXPECT_EQ(output.bestMoves[0], expected) << round;
        EXPECT_EQ(engine->searching, 0);
        // An aborted ponder search leaves the ponder state to the front end.
        if (!output.abort) {
            EXPECT_EQ(engine->pondering, 0) << round;
        }
    }
}

// A Clear Hash that arrives during a search (XBoard sends options at any
// time) empties the table at once with one thread, but with helpers only
// once they have stopped, so that it never races with their stores.
TEST(ThreadedSearch, ClearHashDuringASearchWaitsForTheHelpers) {
    struct ClearAtDepth : RecordingOutput {
        Engine* engine = nullptr;
        void onLine(const RecordedLine& line) override {
            if (line.depth == 5) engine->clearHash();
        }
    };
    for (int threads : {1, 2}) {
        ClearAtDepth output;
        auto engine = makeEngine(8);
        engine->attachOutput(&output);
        output.engine = engine.get();
        ASSERT_EQ(engine->setThreads(threads), threads);
        engine->setStartPosition();
        const Key root = engine->board.key;
        searchDepth(*engine, 8);
        EXPECT_NE(engine->lastMove, 0u);
        // One thread stores the root again in the iterations after the clear.
        EXPECT_EQ(engine->tt.probe(root) == nullptr, threads > 1) << threads << " threads";
    }
}

TEST(ThreadedSearch, ThreadCountIsHeldInRange) {
    auto engine = makeEngine(1);
    struct Case {
        int asked, inForce;
    };
    for (const Case& c : {Case{0, 1}, Case{-7, 1}, Case{3, 3}, Case{3, 3}, Case{1, 1}, Case{2, 2}}) {
        EXPECT_EQ(engine->setThreads(c.asked), c.inForce) << c.asked;
        EXPECT_EQ(engine->threadCount(), c.inForce) << c.asked;
    }
}

// A limited strength is one thread's strength: the helpers stay idle.
TEST(ThreadedSearch, LimitedStrengthSearchesAlone) {
    ThreadedEngine t(2);
    setStrength(1, 1500);
    searchDepth(*t.engine, 5);
    setStrength(0, StrengthMaxElo);
    EXPECT_EQ(t.engine->searchedNodes(), t.engine->nodes);
    EXPECT_NE(t.engine->lastMove, 0u);
}

}  // namespace
