// The helper threads of a multi-core search and a helper Engine's search.
#include "search/threads.h"

#include <cstring>
#include <new>
#include <system_error>

#include "eval/strength.h"
#include "log/logger.h"
#include "search/engine.h"

int HelperThreads::resize(int count) {
    // Helpers are idle between searches; the stop flag only makes sure that
    // one still searching would end before it is joined.
    stopFlag.store(true, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    wake.notify_all();
    for (auto& helper : helpers)
        if (helper->thread.joinable()) helper->thread.join();
    helpers.clear();
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = false;
        busy = 0;
    }

    // The first refusal ends the growth: the helpers started so far stay.
    for (int i = 0; i < count; ++i)
        if (!addHelper(i + 1)) break;
    return this->count();
}

// std::thread and the allocations of the standard library (an Engine's
// members, the thread's own record, the list's growth) report a refusal only
// by exception, so this is the one place that catches them: a refused helper
// leaves nothing behind and the search goes on with the helpers there are.
bool HelperThreads::addHelper(int index) {
    try {
        std::unique_ptr<Helper> helper(new (std::nothrow) Helper());
        if (!helper) return false;
        helper->engine.reset(new (std::nothrow) Engine());
        if (!helper->engine || !helper->engine->becomeHelper(&stopFlag, &mainIteration, &helper->publishedNodes,
                                                             &helper->publishedTbHits))
            return false;
        // Room in the list first: once the thread runs, nothing may fail.
        helpers.reserve(helpers.size() + 1);
        // A new thread waits for the next search, not one already handed out.
        Helper* raw = helper.get();
        const uint64_t current = searchNumber;
        helper->thread = std::thread([this, raw, index, current] { run(*raw, index, current); });
        helpers.push_back(std::move(helper));
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void HelperThreads::start(const Engine& main) {
    if (helpers.empty()) return;
    std::lock_guard<std::mutex> lock(mutex);
    stopFlag.store(false, std::memory_order_relaxed);
    mainIteration.store(0, std::memory_order_relaxed);
    for (auto& helper : helpers) {
        helper->engine->copyRootFrom(main);
        helper->publishedNodes.store(0, std::memory_order_relaxed);
        helper->publishedTbHits.store(0, std::memory_order_relaxed);
    }
    busy = count();
    ++searchNumber;
    wake.notify_all();
}

void HelperThreads::stop() {
    if (helpers.empty()) return;
    stopFlag.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return busy == 0; });
}

uint64_t HelperThreads::nodes() const {
    uint64_t sum = 0;
    for (const auto& helper : helpers) sum += helper->publishedNodes.load(std::memory_order_relaxed);
    return sum;
}

uint64_t HelperThreads::tbHits() const {
    uint64_t sum = 0;
    for (const auto& helper : helpers) sum += helper->publishedTbHits.load(std::memory_order_relaxed);
    return sum;
}

// A helper waits for a search, searches until told to stop, publishes its
// final count and waits again. Odd helpers keep one iteration ahead of the
// main search, even ones two, so that what they store is what the main
// search needs next rather than what it is finding itself.
void HelperThreads::run(Helper& helper, int index, uint64_t seen) {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return quitting || searchNumber != seen; });
            if (quitting) return;
            seen = searchNumber;
        }
        helper.engine->searchAsHelper(index % 2 == 1 ? 1 : 2);
        helper.publishedNodes.store(helper.engine->nodes, std::memory_order_relaxed);
        helper.publishedTbHits.store(helper.engine->tbHits, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(mutex);
        if (--busy == 0) idle.notify_all();
    }
}

int Engine::setThreads(int count) {
    if (count < 1) count = 1;
    if (count > MaxSearchThreads) count = MaxSearchThreads;
    if (count == threadCount()) return count;
    // The helpers that searched last are replaced, their counts with them.
    helpersInSearch = false;
    if (count == 1) {
        helpers.reset();
    } else {
        if (!helpers) helpers.reset(new (std::nothrow) HelperThreads());
        if (helpers) helpers->resize(count - 1);
    }
    const int inForce = threadCount();
    if (inForce < count)
        logger.logWrite(LogError, "%d threads not available, using %d", count, inForce);
    else
        logger.logWrite(LogInfo, "Threads : %d in force", inForce);
    return inForce;
}

// Helpers search only at full strength: a limited strength is one thread's.
// Until they start, their counts are the last search's and stay out of this
// one's.
void Engine::startHelpers() {
    helpersInSearch = helpers && !strengthLimited;
    if (helpersInSearch) helpers->start(*this);
}

void Engine::stopHelpers() {
    if (helpers) helpers->stop();
}

int Engine::becomeHelper(const std::atomic<bool>* stop, const std::atomic<int>* mainSearchIteration,
                         std::atomic<uint64_t>* published, std::atomic<uint64_t>* publishedTbHits) {
    if (!pawnHash.allocate()) return 0;
    evaluator.pawnTable = &pawnHash;
    helperStop = stop;
    mainIteration = mainSearchIteration;
    helperNodes = published;
    helperTbHits = publishedTbHits;
    return 1;
}

void Engine::copyRootFrom(const Engine& main) {
    board = main.board;
    keyHistoryCount = main.keyHistoryCount;
    std::memcpy(keyHistory, main.keyHistory, sizeof(uint64_t) * static_cast<size_t>(keyHistoryCount));
    rootMoveCount = main.rootMoveCount;
    pickers[MaxPly].moves = main.pickers[MaxPly].moves;
    tt.share(main.tt);
    useNullMove = main.useNullMove;
    useLmr = main.useLmr;
    tbPieces = main.tbPieces;
    tbProbeDepth = main.tbProbeDepth;
    tbFiftyMoveRule = main.tbFiftyMoveRule;
    tbHits = 0;
    searchStart[0] = main.searchStart[0];
    searchStart[1] = main.searchStart[1];

    std::memset(history, 0, sizeof(history));
    std::memset(killers, 0, sizeof(killers));
    searchMode = ModeInfinite;
    pondering = 0;
    mateLimit = 0;
    testSuiteRunning = 0;
    multiPv = 1;
    pvLineCount = 1;
    excludedCount = 0;
    pvLines[0] = PvLine{};
    pvLength[0] = 0;
    pv[0][0] = 0;
    stopReason = StopNone;
    nodes = 0;
    pollCounter = 0;
    selDepth = 0;
    reportingCurrentMove = 0;
    searching = 1;
}

// Each iteration is the next one of its own or `lead` beyond the main
// search's, whichever is deeper. When the main search reaches the iteration
// a helper is on, the helper's poll abandons it and the helper moves ahead
// again; what it stored so far stays in the table for the main search.
void Engine::searchAsHelper(int lead) {
    const int inCheck = isInCheck(board);
    double elapsed = 0.0;
    int iteration = 0;
    while (!helperStop->load(std::memory_order_relaxed)) {
        const int ahead = mainIteration->load(std::memory_order_relaxed) + lead;
        iteration = iteration + 1 > ahead ? iteration + 1 : ahead;
        if (iteration > MaxIteration) break;
        helperIteration = iteration;
        stopReason = StopNone;
        pvLines[0].previousScore = pvLines[0].score;
        searchLine(iteration, 0, inCheck, elapsed);
        if (stopReason == StopNone && pvLines[0].length > 0) bestLineToFront();
    }
    searching = 0;
}
