// Time to depth of the multi-core search: every bench position searched to
// a fixed depth with 1 thread and with N threads (alternating, one after the
// other, each from an empty hash table), printing each position's times and
// the ratios. Usage: bench_threads [depth=14] [threads=2] [positions=32]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/clock.h"
#include "main/benchpositions.h"
#include "search/engine.h"

namespace {

constexpr int HashMegabytes = 64;

// Wall-clock milliseconds of one fixed-depth search of `fen` from an empty
// table (a new game clears it).
double timeToDepth(Engine& engine, const SearchLimits& limits, const char* fen, int threads, Move& move) {
    engine.setThreads(threads);
    engine.newGame();
    engine.setLimits(limits);
    setPositionFromFen(engine, fen);
    const auto start = wallClockMicroseconds();
    engine.think(0);
    move = engine.lastMove;
    return static_cast<double>(wallClockMicroseconds() - start) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int depth = argc > 1 ? std::atoi(argv[1]) : 14;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 2;
    const int count = std::min(argc > 3 ? std::atoi(argv[3]) : 32, static_cast<int>(std::size(BenchPositions)));
    auto engine = std::make_unique<Engine>();
    engine->initTables(HashMegabytes);
    engine->disableBook();
    SearchLimits limits = engine->limits();
    limits.searchMode = ModeFixedDepth;
    limits.depthLimit = depth;

    double sumOne = 0.0, sumMany = 0.0, logRatios = 0.0;
    std::printf("depth %d, 1 thread against %d threads, %d positions\n", depth, threads, count);
    std::printf(" pos   1 thread ms  %d threads ms  ratio\n", threads);
    for (int i = 0; i < count; ++i) {
        Move one = 0, many = 0;
        const double a = timeToDepth(*engine, limits, BenchPositions[i], 1, one);
        const double b = timeToDepth(*engine, limits, BenchPositions[i], threads, many);
        sumOne += a;
        sumMany += b;
        logRatios += std::log(std::max(b, 0.01) / std::max(a, 0.01));
        std::printf("%4d %13.0f %13.0f %6.2f\n", i + 1, a, b, b / std::max(a, 0.01));
        std::fflush(stdout);
    }
    std::printf("total %.0f ms against %.0f ms: %.3f of the one-thread time; geometric mean of the ratios %.3f\n",
                sumOne, sumMany, sumMany / sumOne, std::exp(logRatios / count));
    return 0;
}
