// Time-control accuracy: many clock-mode searches with a one-second budget,
// measuring how far each search runs past its budget. The budget is a hard
// limit tested every pollInterval nodes, so the overrun is the time of at
// most that many nodes plus the unwinding of the search.
//
//   bench_timecontrol [searches] [mode]   mode 3 clock (default), 2 move time
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "board/fen.h"
#include "main/benchpositions.h"
#include "search/engine.h"

namespace {

double nowMicros() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_usec);
}

}  // namespace

int main(int argc, char** argv) {
    const int searches = argc > 1 ? std::atoi(argv[1]) : 200;
    const int mode = argc > 2 ? std::atoi(argv[2]) : ModeClock;
    if (searches < 1 || (mode != ModeClock && mode != ModeMoveTime)) {
        std::fprintf(stderr, "usage: bench_timecontrol [searches] [2|3]\n");
        return 1;
    }

    auto engine = std::make_unique<Engine>();
    engine->initTables(16);
    engine->newGame();
    engine->useBook = 0;

    double worst = -1e18;
    double sum = 0.0;
    int hardStops = 0;
    for (int i = 0; i < searches; ++i) {
        setPositionFromFen(*engine, BenchPositions[i % BenchPositionCount]);
        engine->searchMode = mode;
        // Clock: 40 s sudden death, past the first ten searches: 1 s budget.
        engine->clock[White] = engine->clock[Black] = 40000.0f;
        engine->movesToGo = 0;
        engine->increment[White] = engine->increment[Black] = 0;
        engine->searchCount = 10;
        engine->moveTime = 1000000;
        const double start = nowMicros();
        engine->think(0);
        const double used = nowMicros() - start;
        const double overrun = used - static_cast<double>(engine->timeBudget);
        if (overrun > worst) worst = overrun;
        if (overrun >= 0.0) {
            ++hardStops;
            sum += overrun;
        }
        std::printf("%3d  budget %7u us  used %8.0f us  overrun %+7.0f us  depth %d\n", i + 1, engine->timeBudget,
                    used, overrun, engine->completedDepth);
        std::fflush(stdout);
    }
    std::printf("\nSearches: %d, stopped by the budget: %d\n", searches, hardStops);
    std::printf("Mean overrun of those: %.0f us\n", hardStops ? sum / hardStops : 0.0);
    std::printf("Worst overrun: %.0f us\n", worst);
    engine->releaseTables();
    return 0;
}
