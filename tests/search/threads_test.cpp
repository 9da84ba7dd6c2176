// The multi-core search: helper threads that share the transposition table
// with the Engine's own search, start and stop with it and never change what
// a one-thread search does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "eval/strength.h"
#include "failing_allocation.h"
#include "search_fixture.h"
#include "support/emulation.h"
#include "support/engine_run.h"

namespace {

// A limited strength for its lifetime.
struct LimitedStrength {
    explicit LimitedStrength(int elo) { setStrength(1, elo); }
    ~LimitedStrength() { setStrength(0, StrengthMaxElo); }
    LimitedStrength(const LimitedStrength&) = delete;
    LimitedStrength& operator=(const LimitedStrength&) = delete;
};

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

// After a threaded search, a search the helpers sit out (a limited strength
// searches alone) counts only its own nodes: the helpers' counts of the
// search before are not part of it, in the reports or afterwards.
TEST(ThreadedSearch, ASearchWithoutHelpersCountsOnlyItsOwnNodes) {
    ThreadedEngine t(4);
    setFen(*t.engine, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    searchDepth(*t.engine, 9);
    ASSERT_GT(t.engine->searchedNodes(), t.engine->nodes);
    t.output.lines.clear();
    {
        LimitedStrength limited(1500);
        searchDepth(*t.engine, 1);
    }
    ASSERT_FALSE(t.output.lines.empty());
    EXPECT_EQ(t.output.lines.back().nodes, t.engine->nodes);
    EXPECT_EQ(t.engine->searchedNodes(), t.engine->nodes);
    // The helpers count again in the next search they join.
    searchDepth(*t.engine, 9);
    EXPECT_GT(t.engine->searchedNodes(), t.engine->nodes);
}

// Memory refused while the helpers are made, at every step in turn (the
// helper's record, its Engine and the Engine's members, the thread's own
// record, the list of helpers): setThreads keeps the helpers made so far,
// says how many threads are in force, and they search.
TEST(ThreadedSearch, RefusedMemoryKeepsTheHelpersMadeSoFar) {
    bool fewer = false;
    int inForce = 0;
    for (long granted = 0; inForce < 4; ++granted) {
        ASSERT_LT(granted, 100) << "four threads never started";
        ThreadedEngine t(1);
        {
            AllocationLimit limit(granted);
            inForce = t.engine->setThreads(4);
        }
        ASSERT_GE(inForce, 1) << granted;
        ASSERT_LE(inForce, 4) << granted;
        EXPECT_EQ(t.engine->threadCount(), inForce) << granted;
        if (inForce > 1 && inForce < 4) fewer = true;
        t.engine->setStartPosition();
        searchDepth(*t.engine, 6);
        EXPECT_NE(t.engine->lastMove, 0u) << granted;
        ASSERT_EQ(t.output.bestMoves.size(), 1u) << granted;
        EXPECT_EQ(t.output.bestMoves[0], StopNormal) << granted;
        EXPECT_EQ(t.engine->setThreads(3), 3) << granted;
    }
    EXPECT_TRUE(fewer);
}

// Threads the system refuses (here: thread stacks of 256 MB in 1 GB of
// address space, so that the fourth thread's stack does not fit while its
// Engine still does) leave the engine working with the threads it got, and
// the log says how many.
TEST(ThreadedSearch, RefusedThreadsLeaveAWorkingEngine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit this test sets";
#else
    // Both protocols keep the engine going and tell the GUI in their form.
    // (quit may end the search before its move: its thinking lines show
    // that it ran.)
    struct Case {
        const char* input;
        const char* told;
        const char* ready;
        const char* searched;
    };
    const Case cases[] = {
        {"uci\nsetoption name Threads value 16\nisready\nposition startpos\ngo depth 6\nquit\n",
         "info string 16 search threads asked for, ", "readyok", "info depth 1 "},
        {"xboard\nprotover 2\nnew\ncores 16\nping 1\nsd 6\ngo\nquit\n", "telluser 16 search threads asked for, ",
         "pong 1", "\n1 "},
    };
    // Under qemu-user the limits cover the emulator too: every thread of the
    // engine is also a thread of qemu with a stack of the limit's size, so
    // the engine is left with no helper at all.
#ifdef _WIN32
    GTEST_SKIP() << "the stack and address space are limited with a POSIX shell's ulimit, which Windows lacks";
#endif
    if (Emulator != nullptr)
        GTEST_SKIP() << "under " << Emulator
                     << " the limits on stack and address space cover the emulator's own threads and memory";
    for (const Case& c : cases) {
        EngineRun run;
        run.dir.writeFile("vexlor.ini", FullTextLogIni);
        const std::string command =
            std::string("ulimit -s 262144 && ulimit -v 1000000 || exit 77; exec ") + VEXLOR_EXE;
        run.result = runProcess("/bin/sh", {"-c", command}, c.input, run.dir.path());
        if (run.result.exitStatus == 77) GTEST_SKIP() << "the shell may not set these limits";
        // Ended by quit, not by a signal or the time-out.
        EXPECT_FALSE(run.result.timedOut) << c.input;
        EXPECT_GE(run.result.exitStatus, 0) << run.result.errors;
        const std::string& out = run.result.output;
        EXPECT_NE(out.find(c.ready), std::string::npos) << out;
        EXPECT_NE(out.find(c.searched), std::string::npos) << out;
        const std::string log = run.textLog();
        const char* const refusal = "16 threads not available, using ";
        const size_t at = log.find(refusal);
        ASSERT_NE(at, std::string::npos) << log;
        const int inForce = std::atoi(log.c_str() + at + std::strlen(refusal));
        EXPECT_GT(inForce, 1) << log;
        EXPECT_LT(inForce, 16) << log;
        const std::string told = std::string(c.told) + std::to_string(inForce) + " in force";
        EXPECT_NE(out.find(told), std::string::npos) << out;
    }
#endif
}

}  // namespace
