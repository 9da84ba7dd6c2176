// The Engine's commands that steer a running search: what stop, abort and
// ponderhit leave in the flags the search reads at its next poll.
#include <gtest/gtest.h>

#include "search_fixture.h"

namespace {

enum class Command { Stop, Abort };

TEST(EngineCommands, StopAndAbortSetTheReasonTheSearchEndsWith) {
    struct Case {
        const char* what;
        int searching;
        int pondering;
        int reasonBefore;
        Command command;
        int reasonAfter;
    };
    const Case cases[] = {
        {"stop ends a search with its move", 1, 0, StopNone, Command::Stop, StopNormal},
        {"stop ends a ponder search, which takes its guess back", 1, 1, StopNone, Command::Stop, StopPondering},
        {"a stop never turns an abort into a move", 1, 0, StopAborted, Command::Stop, StopAborted},
        {"a second stop keeps the first reason", 1, 1, StopPondering, Command::Stop, StopPondering},
        {"no search, nothing to stop", 0, 0, StopNone, Command::Stop, StopNone},
        {"abort ends a search without a move", 1, 0, StopNone, Command::Abort, StopAborted},
        {"abort overrides a stop on its way", 1, 1, StopPondering, Command::Abort, StopAborted},
        {"no search, nothing to abort", 0, 0, StopNone, Command::Abort, StopNone},
    };
    for (const Case& c : cases) {
        auto engine = makeEngine(1);
        engine->searching = c.searching;
        engine->pondering = c.pondering;
        engine->stopReason = c.reasonBefore;
        if (c.command == Command::Stop)
            engine->requestStop();
        else
            engine->abortSearch();
        EXPECT_EQ(engine->stopReason, c.reasonAfter) << c.what;
        EXPECT_EQ(engine->pondering, c.pondering) << c.what;
    }
}

// After ponderhit the search runs on its own clock, measured from its start:
// a budget already spent while pondering stops it at once, not thousands of
// nodes later.
TEST(EngineCommands, PonderHitLooksAtTheClockAtOnce) {
    for (const bool spent : {true, false}) {
        auto engine = makeEngine(1);
        engine->searchMode = ModeMoveTime;
        engine->timeBudget = spent ? 0 : 100000000;
        engine->startClock();
        engine->searching = 1;
        engine->pondering = 1;
        engine->stopReason = StopNone;
        engine->pollCounter = 0;
        engine->ponderHit();
        EXPECT_EQ(engine->pondering, 0) << spent;
        EXPECT_EQ(engine->stopReason, spent ? StopNormal : StopNone) << spent;
    }
}

}  // namespace
