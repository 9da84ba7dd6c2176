// Polyglot book reader check and load speed: replays the lines of an
// independent dump of a book (Debian polyglot's "dump-book" text, one line
// per book line, the book side's moves followed by their share of the
// position's weight as "{39%}") and compares, for every position the dump
// gives shares for, the moves Vexlor reads from the same book and their
// shares.
//
//   bench_polyglot_lines book.bin dump.txt... [-limit N]
//   bench_polyglot_lines -million
//
// Prints the load time of the book and one line per disagreement; exits 0
// when everything agrees, 1 on a disagreement, 2 when a file cannot be read
// or a dump line cannot be replayed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "book/polyglot.h"
#include "book/san.h"

namespace {

// One position of the dump where the book side moves, with the moves the
// dump shows from it and their shares in percent.
struct DumpPosition {
    Board board;
    std::string where;  // file and line of its first appearance
    std::vector<std::pair<Move, int>> moves;
};

struct Dump {
    std::map<std::uint64_t, std::size_t> index;  // polyglot key -> positions
    std::vector<DumpPosition> positions;
    int lines = 0;
    int problems = 0;
};

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool readBytes(const char* path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Loads the file image (already in memory) into a fresh book a few times,
// as the engine loads it once into an empty one, and prints the best and
// the median time; `book` keeps the last load.
bool loadTimed(const std::vector<std::uint8_t>& bytes, PolyglotBook& book, const char* path) {
    constexpr int Runs = 7;
    std::vector<double> cpu, wall;
    for (int run = 0; run < Runs; ++run) {
        std::string problem;
        book = PolyglotBook();
        const double cpuStart = processSeconds(), wallStart = wallSeconds();
        const int loaded = book.fromBytes(bytes.data(), bytes.size(), problem);
        cpu.push_back(processSeconds() - cpuStart);
        wall.push_back(wallSeconds() - wallStart);
        if (!loaded) {
            std::printf("cannot read %s: %s\n", path, problem.c_str());
            return false;
        }
    }
    // The first load also pays for fresh memory; later ones may reuse it.
    const double firstWall = wall[0];
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    std::printf(
        "Loaded %zu records (%zu bytes) from %s: %.2f ms processor time (best of %d, median %.2f), "
        "%.2f ms wall (median), first load %.2f ms wall\n",
        book.size(), bytes.size(), path, cpu[0] * 1e3, Runs, cpu[Runs / 2] * 1e3, wall[Runs / 2] * 1e3,
        firstWall * 1e3);
    return true;
}

// Load times of two synthetic books of a million records, one in key order
// and one shuffled (which the reader must sort).
int timeAMillionRecords() {
    constexpr std::size_t Count = 1000000;
    std::vector<std::uint64_t> keys(Count);
    std::uint64_t state = 7;
    for (std::uint64_t& key : keys) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        key = state ^ (state >> 29);
    }
    std::sort(keys.begin(), keys.end());
    for (const char* order : {"in key order", "shuffled"}) {
        if (order[0] == 's')
            for (std::size_t i = Count - 1; i > 0; --i) std::swap(keys[i], keys[(keys[i] >> 7) % (i + 1)]);
        std::vector<std::uint8_t> bytes(Count * PolyglotRecordSize, 0);
        for (std::size_t i = 0; i < Count; ++i)
            for (int b = 0; b < 8; ++b)
                bytes[i * PolyglotRecordSize + b] = static_cast<std::uint8_t>(keys[i] >> (56 - 8 * b));
        PolyglotBook book;
        if (!loadTimed(bytes, book, order)) return 2;
    }
    return 0;
}

// Notes the share the dump gives a move of the position on the board.
void noteShare(Dump& dump, const Board& board, Move move, int share, const std::string& where) {
    const std::uint64_t key = polyglotKey(board);
    auto [slot, added] = dump.index.emplace(key, dump.positions.size());
    if (added) dump.positions.push_back({board, where, {}});
    DumpPosition& position = dump.positions[slot->second];
    for (const auto& [known, knownShare] : position.moves) {
        if (known != move) continue;
        if (knownShare != share) {
            std::printf("%s: the dump gives one move %d%% and %d%%\n", where.c_str(), knownShare, share);
            ++dump.problems;
        }
        return;
    }
    position.moves.emplace_back(move, share);
}

// Replays one dump line ("12: 1. e4{39%} a6 2. d4{100%} ... {trans: ...}")
// from the start position. Returns false when a move cannot be read.
bool replayLine(Dump& dump, const std::string& line, const std::string& where) {
    std::istringstream words(line);
    std::string word;
    words >> word;  // the line number
    Board board;
    board.setStartPosition();
    bool inComment = false;
    while (words >> word) {
        if (inComment || word[0] == '{') {
            inComment = word.find('}') == std::string::npos;
            continue;
        }
        if (word.back() == '.') continue;  // a move number
        std::string san = word.substr(0, word.find('{'));
        while (!san.empty() && (san.back() == '+' || san.back() == '#')) san.pop_back();
        const Move move = moveFromSan(board, san.c_str());
        if (move == NullMove) {
            std::printf("%s: cannot play \"%s\"\n", where.c_str(), word.c_str());
            return false;
        }
        const std::size_t brace = word.find('{');
        if (brace != std::string::npos) noteShare(dump, board, move, std::atoi(word.c_str() + brace + 1), where);
        UndoInfo undo;
        makeMove(board, move, undo);
    }
    return true;
}

bool readDump(const char* path, Dump& dump) {
    std::ifstream in(path);
    if (!in) {
        std::printf("cannot read %s\n", path);
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Lines of the dump start with their number and a colon; the
        // heading does not.
        if (line.empty() || line[0] < '0' || line[0] > '9') continue;
        ++dump.lines;
        if (!replayLine(dump, line, std::string(path) + ":" + std::to_string(number))) return false;
    }
    return true;
}

// The dump's share of a move as the dump prints it: the weight's fraction of
// the position's total in double precision, times 100, rounded to the
// nearest with halves to even (5 of 8 prints as 62%). The division comes
// first: 23 of 40 is a hair under 0.575 in binary and prints as 57%.
int shareOf(std::uint32_t weight, std::uint32_t total) {
    if (total == 0) return 0;
    // Both steps are rounded to double: the 32-bit build's x87 arithmetic
    // would otherwise keep extra bits and turn 57.4999... into 57.5.
    const volatile double fraction = static_cast<double>(weight) / static_cast<double>(total);
    const volatile double percent = fraction * 100.0;
    return static_cast<int>(std::nearbyint(percent));
}

std::string moveText(Board& board, Move move) {
    char text[SanTextSize];
    return moveToSan(board, move, text);
}

// Compares one position; prints and counts each disagreement.
int comparePosition(const PolyglotBook& book, DumpPosition& position) {
    Move moves[MaxMoves];
    std::uint16_t weights[MaxMoves];
    const int count = book.movesFor(position.board, moves, weights, MaxMoves);
    std::uint32_t total = 0;
    for (int i = 0; i < count; ++i) total += weights[i];
    int problems = 0;
    for (const auto& [move, share] : position.moves) {
        const int i = static_cast<int>(std::find(moves, moves + count, move) - moves);
        if (i == count) {
            std::printf("%s: Vexlor does not find %s (%d%%) in the book\n", position.where.c_str(),
                        moveText(position.board, move).c_str(), share);
            ++problems;
        } else if (shareOf(weights[i], total) != share) {
            std::printf("%s: %s has %d%% in the dump, Vexlor reads weight %u of %u (%d%%)\n",
                        position.where.c_str(), moveText(position.board, move).c_str(), share, weights[i], total,
                        shareOf(weights[i], total));
            ++problems;
        }
    }
    // Every move of the book the dump could have shown (weight above zero)
    // must be one it shows: the dump follows them all.
    for (int i = 0; i < count; ++i) {
        const bool shown = std::any_of(position.moves.begin(), position.moves.end(),
                                       [&](const auto& shownMove) { return shownMove.first == moves[i]; });
        if (!shown && weights[i] > 0) {
            std::printf("%s: Vexlor reads %s (weight %u of %u) which the dump does not show\n",
                        position.where.c_str(), moveText(position.board, moves[i]).c_str(), weights[i], total);
            ++problems;
        }
    }
    return problems;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> dumps;
    std::size_t limit = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-limit") == 0 && i + 1 < argc)
            limit = std::strtoul(argv[++i], nullptr, 10);
        else
            dumps.push_back(argv[i]);
    }
    if (argc < 2) {
        std::printf("usage: %s book.bin [dump.txt...] [-limit positions] | -million\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "-million") == 0) return timeAMillionRecords();
    initBoardTables();
    std::vector<std::uint8_t> bytes;
    if (!readBytes(argv[1], bytes)) {
        std::printf("cannot read %s\n", argv[1]);
        return 2;
    }
    PolyglotBook book;
    if (!loadTimed(bytes, book, argv[1])) return 2;

    int problems = 0;
    std::size_t checked = 0, moves = 0;
    for (const char* path : dumps) {
        Dump dump;
        if (!readDump(path, dump)) return 2;
        problems += dump.problems;
        std::size_t here = 0;
        for (DumpPosition& position : dump.positions) {
            if (limit != 0 && here == limit) break;
            problems += comparePosition(book, position);
            moves += position.moves.size();
            ++here;
        }
        checked += here;
        std::printf("%s: %d lines, %zu positions with shares, %zu compared\n", path, dump.lines,
                    dump.positions.size(), here);
    }
    std::printf("%zu positions, %zu book moves compared: %s\n", checked, moves,
                problems == 0 ? "Vexlor agrees with the dump" : "DISAGREEMENT");
    if (problems != 0) std::printf("%d disagreements\n", problems);
    return problems == 0 ? 0 : 1;
}
