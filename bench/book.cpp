// Opening-book speed: builds a book from a large generated PGN collection
// and loads and probes the result.
//
//   bench_book [games.pgn] [games] [depth] [count] [collection.pgn]
//
// With a fifth argument the generated collection is written there and kept
// (tools/book-scale.sh measures engines on it).
//
// The collection varies the given games: each generated game follows one of
// them for 2 to 13 plies and then goes on with random legal moves to 40
// plies, so most lines are new and the book gets about as many positions as
// the games have plies up to the depth.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// (after windows.h)
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/platform.h"
#include "board/board.h"
#include "board/makemove.h"
#include "book/book.h"
#include "book/bookbuilder.h"
#include "book/pgnreader.h"
#include "book/san.h"

namespace {

// Reads the steady clock as seconds; its epoch is arbitrary, so only differences between two calls
// are used.
double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of this process (user and system), which the other load
// on a shared machine does not inflate as much as the wall clock.
double cpuSeconds() { return processorSeconds(); }

// Returns the process's peak resident memory in whole megabytes, truncated. On Windows it uses the
// peak working set and returns 0 if the query fails. Elsewhere ru_maxrss is treated as kilobytes.
long peakMegabytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<long>(counters.PeakWorkingSetSize / (1024 * 1024));
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
#endif
}

// Turns every game the reader delivers into its list of SAN move strings. The result is empty when
// no game is read, and main treats that as failure.
std::vector<std::vector<std::string>> readOpenings(const char* fileName) {
    std::vector<std::vector<std::string>> openings;
    PgnReader reader(16, [&openings](const PgnGame& game) {
        std::vector<std::string> moves;
        for (std::uint32_t i = 0; i < game.moveCount; ++i) moves.emplace_back(game.moves[i]);
        openings.push_back(moves);
    });
    readPgnFile(fileName, reader);
    return openings;
}

// Writes `games` generated games and returns the bytes fwrite reports, or 0 if the file cannot be
// opened. `openings` must not be empty, since game g follows opening g modulo its size.
std::size_t writeCollection(const char* fileName, const std::vector<std::vector<std::string>>& openings, int games,
                            std::mt19937& random) {
    static const char* const results[] = {"1-0", "0-1", "1/2-1/2"};
    std::FILE* out = std::fopen(fileName, "w");
    if (out == nullptr) return 0;
    std::size_t bytes = 0;
    std::string text;
    for (int g = 0; g < games; ++g) {
        const char* result = results[random() % 3];
        text = "[Event \"bench\"]\n[Result \"";
        text += result;
        text += "\"]\n\n";
        Board board;
        board.setStartPosition();
        const std::vector<std::string>& opening = openings[static_cast<std::size_t>(g) % openings.size()];
        // random() % 12 gives 0 to 11, so each game follows its opening for 2 to 13 plies.
        std::size_t prefix = 2 + random() % 12;
        for (int ply = 0; ply < 40; ++ply) {
            Move move = NullMove;
            char san[SanTextSize];
            // Past the prefix, or when the opening's SAN does not parse on this board, move stays
            // NullMove and a random legal move is played instead.
            if (static_cast<std::size_t>(ply) < prefix && static_cast<std::size_t>(ply) < opening.size())
                move = moveFromSan(board, opening[static_cast<std::size_t>(ply)].c_str());
            if (move == NullMove) {
                MoveEntry moves[MaxMoves];
                int count = generateLegalMoves(board, moves, isInCheck(board));
                // No legal moves means mate or stalemate, so the game ends before 40 plies.
                if (count == 0) break;
                move = moves[random() % static_cast<unsigned>(count)].move;
            }
            // Move numbers precede White's plies: ply 0 writes "1. " and ply 2 writes "2. ".
            if (ply % 2 == 0) text += std::to_string(ply / 2 + 1) + ". ";
            // SAN depends on the position before the move, so it is formed before makeMove.
            text += moveToSan(board, move, san);
            // A line break after every tenth ply keeps the PGN lines short.
            text += ply % 10 == 9 ? '\n' : ' ';
            UndoInfo undo;
            makeMove(board, move, undo);
        }
        text += result;
        text += "\n\n";
        bytes += std::fwrite(text.data(), 1, text.size(), out);
    }
    std::fclose(out);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const char* sourceGames = argc > 1 ? argv[1] : "book/games.pgn";
    const int games = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int depth = argc > 3 ? std::atoi(argv[3]) : 20;
    const int count = argc > 4 ? std::atoi(argv[4]) : 1;
    // Called before any board is set up or any moves are generated.
    initBoardTables();

    std::vector<std::vector<std::string>> openings = readOpenings(sourceGames);
    if (openings.empty()) {
        std::fprintf(stderr, "no games read from %s\n", sourceGames);
        return 1;
    }
    const bool keepCollection = argc > 5;
    std::string pgnFile =
        keepCollection ? std::string(argv[5]) : "/tmp/vexlor_bench_book_" + std::to_string(getpid()) + ".pgn";
    // The process id in the names keeps concurrent runs from sharing files.
    std::string bookFile = "/tmp/vexlor_bench_book_" + std::to_string(getpid()) + ".bin";

    // The fixed seed makes the collection and the probe keys the same on every run with the same
    // arguments.
    std::mt19937 random(2024);
    double start = seconds();
    std::size_t bytes = writeCollection(pgnFile.c_str(), openings, games, random);
    std::printf("collection : %d games (%zu source openings), %.1f MB, generated in %.2f s\n", games,
                openings.size(), static_cast<double>(bytes) / 1e6, seconds() - start);

    Board board;
    start = seconds();
    double cpuStart = cpuSeconds();
    int built = buildBookOnBoard(board, pgnFile.c_str(), bookFile.c_str(), depth, count);
    std::printf("build      : depth %d, count %d, result %d, %.2f s (cpu %.2f s), peak memory %ld MB\n", depth,
                count, built, seconds() - start, cpuSeconds() - cpuStart, peakMegabytes());

    OpeningBook book;
    start = seconds();
    cpuStart = cpuSeconds();
    int loaded = book.readFile(bookFile.c_str());
    const double loadSeconds = seconds() - start;
    const double loadCpu = cpuSeconds() - cpuStart;
    // The file's size is taken by seeking to its end, and stays 0 if opening or seeking fails.
    std::FILE* written = std::fopen(bookFile.c_str(), "rb");
    long fileBytes = 0;
    if (written != nullptr && std::fseek(written, 0, SEEK_END) == 0) fileBytes = std::ftell(written);
    if (written != nullptr) std::fclose(written);
    std::printf(
        "load       : result %d, %zu positions, %.2f s (cpu %.2f s), book %.1f MB for a %.1f MB file, "
        "peak memory %ld MB\n",
        loaded, book.size(), loadSeconds, loadCpu, static_cast<double>(book.memoryUsed()) / 1e6,
        static_cast<double>(fileBytes) / 1e6, peakMegabytes());

    const int probes = 1000000;
    std::uint64_t found = 0;
    start = seconds();
    // The empty check also guards the modulo by book.size() below.
    for (int i = 0; i < probes && !book.empty(); ++i) {
        const std::uint64_t key = book.keyAt(random() % book.size());
        found += book.probeKey(key) != NullMove;
        // Each iteration times one probe of a stored key and one of an altered key, so the time
        // per probe divides by 2 * probes.
        found += book.probeKey(key ^ 0x5555) != NullMove;  // usually absent
    }
    std::printf("probe      : %d hits and misses, %llu moves, %.1f ns per probe\n", 2 * probes,
                static_cast<unsigned long long>(found), (seconds() - start) * 1e9 / (2.0 * probes));

    if (!keepCollection) std::remove(pgnFile.c_str());
    std::remove(bookFile.c_str());
    // Exits 0 only when both the build and the load returned 1.
    return built == 1 && loaded == 1 ? 0 : 1;
}
