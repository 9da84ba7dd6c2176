// Time budgets and poll: the limits that end a search.
#include <ostream>

#include "search_fixture.h"

namespace {

struct BudgetCase {
    const char* name;
    int mode;
    float clock;
    int movesToGo;
    int increment;
    int searchCount;
    uint32_t expected;
};

const BudgetCase BudgetCases[] = {
    {"SuddenDeathFirstSearch", ModeClock, 60000.0f, 0, 0, 0, 3000000},
    {"SuddenDeathEleventhSearch", ModeClock, 60000.0f, 0, 0, 10, 1500000},
    {"IncrementEleventhSearch", ModeClock, 60000.0f, 0, 1000, 10, 3000000},
    {"OneMoveToGoFirstSearchStopsAtHalfTheClock", ModeClock, 60000.0f, 1, 0, 0, 29980000},
    // An increment larger than the clock: the share would be 21.3 ms of a
    // 40 ms clock; half the clock less the 20 ms reserve leaves nothing.
    {"IncrementOnNearlyEmptyClockIsCapped", ModeClock, 40.0f, 0, 20, 10, 0},
    {"IncrementOnLowClockKeepsReserve", ModeClock, 100.0f, 0, 40, 10, 30000},
    {"FortyMovesToGoEleventhSearch", ModeClock, 60000.0f, 40, 0, 10, 1500000},
    {"SecondSearchGetsNineTenths", ModeClock, 60000.0f, 0, 0, 1, 2850000},
    {"MoveTimeIsTheBudget", ModeMoveTime, 60000.0f, 0, 0, 0, 5000000},
    {"FixedDepthKeepsMoveTime", ModeFixedDepth, 60000.0f, 0, 0, 0, 5000000},
    {"InfiniteNeverEnds", ModeInfinite, 60000.0f, 0, 0, 0, 4294967295u},
    {"NegativeClockGivesZero", ModeClock, -500.0f, 0, 0, 10, 0},
};

// A case as test lists and failure messages show it.
void PrintTo(const BudgetCase& c, std::ostream* out) {
    *out << c.name << ": mode " << c.mode << ", clock " << c.clock << " ms, " << c.movesToGo
         << " moves to go, increment " << c.increment << " ms, search " << c.searchCount << " gives " << c.expected
         << " us";
}

class BudgetTest : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(BudgetTest, Budget) {
    const BudgetCase& c = GetParam();
    auto engine = makeEngine(1);
    engine->searchMode = c.mode;
    engine->clock[White] = c.clock;
    engine->clock[Black] = 1.0f;  // the side not to move does not matter
    engine->movesToGo = c.movesToGo;
    engine->increment[White] = c.increment;
    engine->increment[Black] = 99999;
    engine->searchCount = c.searchCount;
    engine->computeTimeBudget();
    EXPECT_EQ(engine->timeBudget, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Clock, BudgetTest, ::testing::ValuesIn(BudgetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A game on the clock through a GUI that adds `lagMs` to every move between
// the engine's answer and the clock's stop. The engine is charged its whole
// budget plus a little for the last poll interval, then the lag; the
// increment comes after the move. Returns the lowest clock seen (negative:
// lost on time).
float lowestClockInLaggedGame(int moveOverhead, float baseMs, int incrementMs, int lagMs, int moves) {
    auto engine = makeEngine(1);
    engine->searchMode = ModeClock;
    engine->movesToGo = 0;
    engine->moveOverhead = moveOverhead;
    engine->increment[White] = incrementMs;
    float clock = baseMs;
    float lowest = clock;
    for (int move = 0; move < moves; ++move) {
        engine->clock[White] = clock;
        engine->searchCount = move;
        engine->computeTimeBudget();
        clock -= static_cast<float>(engine->timeBudget) / 1000.0f + 5.0f + static_cast<float>(lagMs);
        if (clock < lowest) lowest = clock;
        clock += static_cast<float>(incrementMs);
    }
    return lowest;
}

// Move Overhead set to the GUI's real latency keeps the engine on the
// board. With 0.1 s increments and 0.5 s of lag every move costs at least
// 0.4 s whatever the engine does, so a 10 s game can last about 25 moves;
// 20 are played. With an increment larger than the lag the game can go on
// for ever and must.
TEST(TimeControlTest, MoveOverheadKeepsALaggedGameOnTheClock) {
    EXPECT_LT(lowestClockInLaggedGame(DefaultMoveOverhead, 10000.0f, 100, 500, 20), 0.0f);
    EXPECT_GT(lowestClockInLaggedGame(1000, 10000.0f, 100, 500, 20), 0.0f);
    EXPECT_LT(lowestClockInLaggedGame(DefaultMoveOverhead, 10000.0f, 600, 500, 150), 0.0f);
    EXPECT_GT(lowestClockInLaggedGame(1000, 10000.0f, 600, 500, 150), 0.0f);
}

// The default overhead is the reserve the budget always kept: the same
// budgets as without the option.
TEST(TimeControlTest, LargerOverheadNeverPlansMore) {
    for (float clock : {100.0f, 5000.0f, 60000.0f, 600000.0f}) {
        for (int overhead : {0, 20, 100, 1000, 5000}) {
            auto engine = makeEngine(1);
            engine->searchMode = ModeClock;
            engine->clock[White] = clock;
            engine->increment[White] = 100;
            engine->searchCount = 20;
            engine->moveOverhead = DefaultMoveOverhead;
            engine->computeTimeBudget();
            const uint32_t atDefault = engine->timeBudget;
            engine->moveOverhead = overhead;
            engine->computeTimeBudget();
            if (overhead >= DefaultMoveOverhead)
                EXPECT_LE(engine->timeBudget, atDefault) << clock << " ms, overhead " << overhead;
            else
                EXPECT_GE(engine->timeBudget, atDefault) << clock << " ms, overhead " << overhead;
        }
    }
}

TEST(TimeControlTest, IterationLimitByMode) {
    auto engine = makeEngine(1);
    engine->depthLimit = 9;
    engine->searchMode = ModeFixedDepth;
    EXPECT_EQ(engine->iterationLimit(), 9);
    engine->depthLimit = 500;
    EXPECT_EQ(engine->iterationLimit(), 127);
    engine->depthLimit = 0;
    EXPECT_EQ(engine->iterationLimit(), 1);
    for (int mode : {ModeNodeLimit, ModeMoveTime, ModeClock, ModeInfinite}) {
        engine->searchMode = mode;
        EXPECT_EQ(engine->iterationLimit(), 127);
    }
}

// Puts the search start one second in the past.
void startOneSecondAgo(Engine& engine) {
    engine.startClock();
    engine.searchStart[0] -= 1;
}

TEST(PollTest, NodeLimitStopsOnTheExactNode) {
    auto engine = makeEngine(1);
    engine->searchMode = ModeNodeLimit;
    engine->nodeLimit = 1000;
    engine->stopReason = StopNone;
    engine->pollCounter = 0;
    engine->nodes = 999;
    EXPECT_EQ(engine->poll(), 1);
    engine->nodes = 1000;
    EXPECT_EQ(engine->poll(), 0);
    EXPECT_EQ(engine->stopReason, StopNormal);
}

TEST(PollTest, TimeIsCheckedOncePerInterval) {
    auto engine = makeEngine(1);
    engine->searchMode = ModeMoveTime;
    engine->timeBudget = 1000;  // long spent
    engine->stopReason = StopNone;
    engine->pollCounter = 0;
    startOneSecondAgo(*engine);
    for (uint32_t i = 1; i < engine->pollInterval; ++i) ASSERT_EQ(engine->poll(), 1) << i;
    EXPECT_EQ(engine->poll(), 0);
    EXPECT_EQ(engine->stopReason, StopNormal);
}

TEST(PollTest, FixedDepthAndPonderingNeverStopOnLimits) {
    struct Case {
        int mode;
        int pondering;
    };
    const Case cases[] = {{ModeFixedDepth, 0}, {ModeMoveTime, 1}, {ModeClock, 1}, {ModeNodeLimit, 1}};
    for (const Case& c : cases) {
        auto engine = makeEngine(1);
        engine->searchMode = c.mode;
        engine->pondering = c.pondering;
        engine->timeBudget = 1;
        engine->nodeLimit = 1;
        engine->nodes = 5;
        engine->stopReason = StopNone;
        engine->pollCounter = 0;
        startOneSecondAgo(*engine);
        for (uint32_t i = 0; i < 3 * engine->pollInterval; ++i) ASSERT_EQ(engine->poll(), 1) << c.mode;
        EXPECT_EQ(engine->stopReason, StopNone);
    }
}

TEST(PollTest, PonderhitAfterTheBudgetStopsAtOnce) {
    auto engine = makeEngine(1);
    engine->searchMode = ModeClock;
    engine->pondering = 1;
    engine->timeBudget = 500000;  // half a second, already spent
    engine->stopReason = StopNone;
    engine->pollCounter = 0;
    startOneSecondAgo(*engine);
    for (int i = 0; i < 40000; ++i) ASSERT_EQ(engine->poll(), 1);
    // What the front end does on ponderhit.
    engine->pondering = 0;
    engine->pollCounter = engine->pollInterval;
    EXPECT_EQ(engine->poll(), 0);
    EXPECT_EQ(engine->stopReason, StopNormal);
}

// The search stops at the first poll that sees the limit reached. Every node
// polls before its children, so the count passes the limit only by moves
// that futility pruning made and dropped at one node.
TEST(ThinkLimitTest, NodeLimitEndsTheSearchAtTheLimit) {
    for (uint64_t limit : {1000ull, 4321ull, 50000ull}) {
        auto engine = makeEngine(4);
        engine->searchMode = ModeNodeLimit;
        engine->nodeLimit = limit;
        engine->think(0);
        EXPECT_GE(engine->nodes, limit);
        EXPECT_LT(engine->nodes, limit + MaxMoves);
        EXPECT_EQ(engine->gameRecordCount, 1);
        EXPECT_NE(engine->lastMove, 0u);
    }
}

}  // namespace
