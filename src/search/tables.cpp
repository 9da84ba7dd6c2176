// The engine's one initialisation routine and the reduction table.
#include "search/tables.h"

#include <cmath>

#include "eval/init.h"
#include "log/logger.h"
#include "search/engine.h"

int32_t ReductionTable[64][64];

void buildReductionTable() {
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            ReductionTable[i][j] = 0;
            if (i == 0 || j == 0) continue;
            const double x =
                std::log(static_cast<double>(j)) * std::log(static_cast<double>(i)) * 0.3333333333333333 + 0.5;
            ReductionTable[i][j] = x < 1.0 ? 0 : static_cast<int32_t>(x);
        }
    }
}

void initStaticTables() {
    initEvaluationTables();
    buildReductionTable();
}

void initTables(Engine& engine, int hashMegabytes) {
    // Attack sets, magics, Zobrist keys; the derived evaluation tables.
    initEvaluationTables();

    // A fresh repetition history and the main hash table.
    engine.keyHistoryCount = 0;
    // A size that memory cannot hold is halved until it fits rather than
    // leaving the engine without a table.
    const int obtained = engine.tt.allocateWithFallback(hashMegabytes);
    engine.hashMegabytes = obtained;
    if (obtained != hashMegabytes)
        logger.logWrite(LogError, "hash table of %d MB not available, using %d MB", hashMegabytes, obtained);

    // The pawn hash table (a failure is reported by the table; the
    // evaluation then works without the cache).
    engine.pawnHash.allocate();

    // Links from the evaluator and the command-line tools.
    engine.evaluator.pawnTable = &engine.pawnHash;
    engine.perftTester.engine = &engine;
    engine.perftTester.board = &engine.board;

    // Late-move reductions.
    buildReductionTable();
}
