// Search benchmark: the engine's own bench run (main/bench.h) with the time
// of every position and the speed in more detail. The total node count is
// the search's signature: it must not change between runs or build
// configurations unless the search itself changes.
//
//   bench_search [depth]     search every position (default depth 9)
//   bench_search --fens      print the positions, one FEN per line
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "main/bench.h"
#include "main/benchpositions.h"
#include "search/engine.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--fens") == 0) {
        for (const char* fen : BenchPositions) std::printf("%s\n", fen);
        return 0;
    }
    const int depth = argc > 1 ? std::atoi(argv[1]) : BenchDefaultDepth;
    if (depth < 1 || depth > 127) {
        std::fprintf(stderr, "depth must be 1..127\n");
        return 1;
    }

    auto engine = std::make_unique<Engine>();
    BenchResult result;
    if (!runBench(*engine, depth, stdout, result)) return 1;
    std::printf("\nDepth %d, %d positions\n", depth, BenchPositionCount);
    std::printf("Time  : %.0f ms\n", result.micros / 1000.0);
    std::printf("Nodes/s: %.0f\n", result.micros > 0 ? result.nodes * 1e6 / result.micros : 0.0);
    // Processor time (table clearing included) is less sensitive to a busy machine.
    std::printf("Nodes/s (cpu): %.0f\n", result.cpuSeconds > 0 ? result.nodes / result.cpuSeconds : 0.0);
    std::printf("Bench: %llu\n", static_cast<unsigned long long>(result.nodes));
    return 0;
}
