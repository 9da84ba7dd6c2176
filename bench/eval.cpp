// Evaluation speed: mean time of one full evaluate over a few thousand
// varied positions with the pawn hash warm, and of evaluateLazy when its
// material shortcut applies.
//
//   bench_eval [test-data-dir] [repetitions]
//
// The positions are the lines of the perft, WAC, BK and mate suites and the
// positions of deterministic random playouts from each of them. The score
// checksum is the same on every run and build.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/platform.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/evaluator.h"
#include "eval/pawns.h"
#include "search/tables.h"

namespace {

constexpr int PlayoutPlies = 30;

double cpuSeconds() { return processorSeconds(); }

std::string defaultDataDir() {
    std::string path = __FILE__;
    const size_t slash = path.rfind("/bench/");
    return slash == std::string::npos ? "tests/data" : path.substr(0, slash) + "/tests/data";
}

std::vector<Board> loadPositions(const std::string& dir) {
    std::vector<Board> boards;
    uint64_t state = 0x2545F4914F6CDD1Dull;
    for (const char* name : {"perftsuite.epd", "wac.epd", "bk.epd", "mate2.fen", "mate3.fen"}) {
        std::FILE* file = std::fopen((dir + "/" + name).c_str(), "r");
        if (file == nullptr) {
            std::fprintf(stderr, "cannot open %s/%s\n", dir.c_str(), name);
            continue;
        }
        char line[1024];
        while (std::fgets(line, sizeof line, file)) {
            Board board;
            if (!setBoardFromFen(board, line)) continue;
            boards.push_back(board);
            for (int ply = 0; ply < PlayoutPlies; ++ply) {
                MoveEntry moves[MaxMoves];
                const int count = generateLegalMoves(board, moves, isInCheck(board));
                if (count == 0) break;
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                UndoInfo undo;
                makeMove(board, moves[(state >> 33) % count].move, undo);
                boards.push_back(board);
            }
        }
        std::fclose(file);
    }
    return boards;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : defaultDataDir();
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 200;

    initStaticTables();
    PawnHashTable pawns;
    if (!pawns.allocate()) return 1;
    Evaluator evaluator;
    evaluator.pawnTable = &pawns;

    const std::vector<Board> boards = loadPositions(dir);
    if (boards.empty()) return 1;

    // Warm the pawn hash table.
    int64_t checksum = 0;
    for (const Board& board : boards) checksum += evaluator.evaluate(board);

    double start = cpuSeconds();
    int64_t sum = 0;
    for (int r = 0; r < repetitions; ++r) {
        for (const Board& board : boards) sum += evaluator.evaluate(board);
    }
    const double fullSeconds = cpuSeconds() - start;

    // A window far above the material: the lazy shortcut answers.
    start = cpuSeconds();
    int64_t lazySum = 0;
    for (int r = 0; r < repetitions; ++r) {
        for (const Board& board : boards) {
            const int material = board.material[White] - board.material[Black];
            const int own = board.sideToMove == White ? material : -material;
            lazySum += evaluator.evaluateLazy(board, own + 1000, own + 1001);
        }
    }
    const double lazySeconds = cpuSeconds() - start;

    const double calls = static_cast<double>(boards.size()) * repetitions;
    std::printf("positions          : %zu\n", boards.size());
    std::printf("score checksum     : %lld\n", static_cast<long long>(checksum));
    std::printf("evaluate (warm)    : %.1f ns per call (%d x %zu calls)\n", fullSeconds * 1e9 / calls, repetitions,
                boards.size());
    std::printf("evaluateLazy (cut) : %.1f ns per call\n", lazySeconds * 1e9 / calls);
    // Keeps the timed loops from being optimised away.
    if (sum == 42 && lazySum == 42) std::printf("\n");
    return 0;
}
