// Search benchmark: a fixed list of varied positions, each searched to a fixed
// depth from a cleared transposition table. The total node count is the
// search's signature: it must not change between runs or build
// configurations unless the search itself changes.
//
//   bench_search [depth]     search every position (default depth 9)
//   bench_search --fens      print the positions, one FEN per line
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "bench_positions.h"
#include "board/fen.h"
#include "search/engine.h"

namespace {

constexpr int PositionCount = BenchPositionCount;

double nowMicros() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_usec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--fens") == 0) {
        for (const char* fen : BenchPositions) std::printf("%s\n", fen);
        return 0;
    }
    const int depth = argc > 1 ? std::atoi(argv[1]) : 9;
    if (depth < 1 || depth > 127) {
        std::fprintf(stderr, "depth must be 1..127\n");
        return 1;
    }

    auto engine = std::make_unique<Engine>();
    engine->initTables(16);
    engine->newGame();
    engine->useBook = 0;

    uint64_t totalNodes = 0;
    double totalMicros = 0.0;
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < PositionCount; ++i) {
        engine->tt.clear();
        if (!setPositionFromFen(*engine, BenchPositions[i])) {
            std::fprintf(stderr, "bad bench position %d\n", i + 1);
            return 1;
        }
        engine->searchMode = ModeFixedDepth;
        engine->depthLimit = depth;
        const double start = nowMicros();
        engine->think(0);
        const double micros = nowMicros() - start;
        totalMicros += micros;
        totalNodes += engine->nodes;
        char move[MoveTextSize];
        std::printf("%2d  %-6s %10llu nodes %8.0f ms\n", i + 1, moveToText(engine->lastMove, 0, move),
                    static_cast<unsigned long long>(engine->nodes), micros / 1000.0);
    }
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("\nDepth %d, %d positions\n", depth, PositionCount);
    std::printf("Time  : %.0f ms\n", totalMicros / 1000.0);
    std::printf("Nodes/s: %.0f\n", totalMicros > 0 ? totalNodes * 1e6 / totalMicros : 0.0);
    // Processor time (table clearing included) is less sensitive to a busy machine.
    std::printf("Nodes/s (cpu): %.0f\n", cpuSeconds > 0 ? totalNodes / cpuSeconds : 0.0);
    std::printf("Bench: %llu\n", static_cast<unsigned long long>(totalNodes));
    engine->releaseTables();
    return 0;
}
