// The Engine's commands: how the front ends set the limits of the next search
// and steer a running one. A running search only reads the flags set here at
// its next poll, so a command that arrives during a search (handled from
// inside poll) never changes the board or the tables under it.
#include <cstring>

#include "search/engine.h"

SearchLimits Engine::limits() const {
    SearchLimits current;
    current.searchMode = searchMode;
    current.depthLimit = depthLimit;
    current.nodeLimit = nodeLimit;
    current.moveTime = moveTime;
    current.movesToGo = movesToGo;
    current.increment[White] = increment[White];
    current.increment[Black] = increment[Black];
    current.clock[White] = clock[White];
    current.clock[Black] = clock[Black];
    current.mateLimit = mateLimit;
    current.searchMoveCount = searchMoveCount;
    std::memcpy(current.searchMoves, searchMoves, sizeof searchMoves);
    return current;
}

void Engine::setLimits(const SearchLimits& limits) {
    searchMode = limits.searchMode;
    depthLimit = limits.depthLimit;
    nodeLimit = limits.nodeLimit;
    moveTime = limits.moveTime;
    movesToGo = limits.movesToGo;
    increment[White] = limits.increment[White];
    increment[Black] = limits.increment[Black];
    clock[White] = limits.clock[White];
    clock[Black] = limits.clock[Black];
    mateLimit = limits.mateLimit;
    searchMoveCount = limits.searchMoveCount;
    std::memcpy(searchMoves, limits.searchMoves, sizeof searchMoves);
}

void Engine::requestStop() {
    if (!searching || stopReason != StopNone) return;
    stopReason = pondering ? StopPondering : StopNormal;
}

void Engine::abortSearch() {
    if (searching) stopReason = StopAborted;
}

// The next poll looks at the clock at once: the search may already have
// spent its budget while it pondered.
void Engine::ponderHit() {
    pondering = 0;
    pollCounter = pollInterval;
    if (searching && stopReason == StopNone) poll();
}

void Engine::cancelPonder() { pondering = 0; }

void Engine::setPonderAllowed(int allowed) {
    ponderEnabled = allowed ? 1 : 0;
    if (allowed) return;
    pondering = 0;
    ponderMove = NullMove;
}

void Engine::setMultiPv(int lines) { multiPv = lines; }

void Engine::setMoveOverhead(int milliseconds) { moveOverhead = milliseconds; }

void Engine::setNullMovePruning(int on) { useNullMove = on ? 1 : 0; }

void Engine::setLateMoveReduction(int on) { useLmr = on ? 1 : 0; }

void Engine::setTestSuiteRunning(int on) { testSuiteRunning = on ? 1 : 0; }

void Engine::setTablebaseProbeDepth(int plies) { tbProbeDepth = plies; }

void Engine::setTablebaseProbeLimit(int pieces) { tbProbeLimit = pieces; }

void Engine::setTablebaseFiftyMoveRule(int on) { tbFiftyMoveRule = on ? 1 : 0; }

TablebaseLoad Engine::loadTablebasePath(const char* path) { return loadTablebases(path); }

void Engine::setStartPosition() {
    clearGameRecord();
    board.setStartPosition();
}

void Engine::clearGameRecord() {
    gameRecordCount = 0;
    keyHistoryCount = 0;
    lastMove = NullMove;
}

void Engine::setChess960(int on) { board.chess960 = on ? 1 : 0; }

// While helper threads search, the table is emptied only once they have
// stopped: clearing it under them would race with their stores.
void Engine::clearHash() {
    if (searching && threadCount() > 1)
        clearHashAfterSearch = true;
    else
        tt.clear();
}

int Engine::resizeHash(int megabytes) {
    hashMegabytes = tt.allocateWithFallback(megabytes);
    return hashMegabytes;
}

void Engine::disableBook() {
    useBook = 0;
    book.clear();
}

void Engine::attachOutput(EngineOutput* newOutput) { output = newOutput; }
