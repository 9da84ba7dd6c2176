/*
 * Runs the search benchmark: each bench position is searched to a fixed depth from a cleared
 * table, and the nodes and wall time are added up. runBench sets up the Engine (tables, new game,
 * no book, fixed-depth limits), walks BenchPositions in order and releases the tables on both of
 * its return paths. runBenchMode wraps runBench with an Engine of its own and prints the summary,
 * taking the speed from benchNodesPerSecond.
 */
#include "main/bench.h"

#include <memory>

#include "base/clock.h"
#include "base/platform.h"
#include "board/move.h"
#include "main/benchpositions.h"
#include "search/engine.h"

bool runBench(Engine& engine, int depth, std::FILE* perPosition, BenchResult& result) {
    engine.initTables(BenchHashMegabytes);
    engine.newGame();
    engine.disableBook();
    // The current limits are copied and only mode and depth are changed, so every other field
    // keeps the Engine's value.
    SearchLimits limits = engine.limits();
    limits.searchMode = ModeFixedDepth;
    limits.depthLimit = depth;
    engine.setLimits(limits);

    result = BenchResult{};
    const double cpuStart = processorSeconds();
    for (int i = 0; i < BenchPositionCount; ++i) {
        // Every position starts from an empty table so that the order of the
        // list and the previous searches do not change the count.
        engine.clearHash();
        if (!setPositionFromFen(engine, BenchPositions[i])) {
            std::fprintf(stderr, "bad bench position %d\n", i + 1);
            engine.releaseTables();
            return false;
        }
        const auto start = wallClockMicroseconds();
        engine.think(0);
        // Only think is timed, so clearHash and the FEN set-up fall outside micros but inside
        // cpuSeconds.
        const auto micros = static_cast<double>(wallClockMicroseconds() - start);
        result.micros += micros;
        result.nodes += engine.nodes;
        if (perPosition != nullptr) {
            char move[MoveTextSize];
            std::fprintf(perPosition, "%2d  %-6s %10llu nodes %8.0f ms\n", i + 1,
                         moveToText(engine.lastMove, 0, move), static_cast<unsigned long long>(engine.nodes),
                         micros / 1000.0);
        }
    }
    result.cpuSeconds = processorSeconds() - cpuStart;
    engine.releaseTables();
    return true;
}

uint64_t benchNodesPerSecond(const BenchResult& result) {
    // Example: 2,000,000 nodes in 500,000 µs give 2e6 * 1e6 / 5e5 = 4,000,000 nps. Zero micros
    // gives 0 rather than a division by zero.
    return result.micros > 0 ? static_cast<uint64_t>(result.nodes * 1e6 / result.micros) : 0;
}

bool runBenchMode() {
    // A fresh Engine reports to its own NullOutput: no search lines.
    auto engine = std::make_unique<Engine>();
    BenchResult result;
    if (!runBench(*engine, BenchDefaultDepth, nullptr, result)) return false;
    const auto nodes = static_cast<unsigned long long>(result.nodes);
    std::printf("Depth %d, %d positions, %.0f ms\n", BenchDefaultDepth, BenchPositionCount,
                result.micros / 1000.0);
    std::printf("Bench: %llu\n", nodes);
    std::printf("%llu nodes %llu nps\n", nodes, static_cast<unsigned long long>(benchNodesPerSecond(result)));
    std::fflush(stdout);
    return true;
}
