// Book building from PGN: the books it writes for small collections, its
// failures, and byte-for-byte agreement with the plain reference builder.
#include "book/bookbuilder.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "book/linetable.h"
#include "book/pgnreader.h"
#include "bookhelpers.h"
#include "modes/buildbook.h"
#include "referencebook.h"
#include "search/engine.h"
#include "support/casename.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace booktest;

namespace {

const char* const OneGame = "[Event \"t\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n";

struct ExpectedMove {
    std::vector<const char*> position;  // coordinate moves from the start
    const char* move;                   // coordinate text of the book move
    int weight;
    int whitePercent;
    int blackPercent;
};

struct BuildCase {
    const char* name;
    std::string pgn;
    int depth;
    int count;
    std::size_t entries;
    std::vector<ExpectedMove> moves;  // moves that must be stored, in file order per position
};

// The committed game collection the default book is built from.
std::string sharedGames() {
    std::ifstream in(std::string(VEXLOR_TEST_DATA) + "/../../book/games.pgn", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string twoGames(const char* firstResult, const char* secondResult) {
    return std::string("[Result \"") + firstResult + "\"]\n1. e4 e5 2. Nf3 " + firstResult + "\n\n[Result \"" +
           secondResult + "\"]\n1. e4 e5 2. Nf3 " + secondResult + "\n";
}

const BuildCase buildCases[] = {
    {"one game", OneGame, 2, 1, 2, {{{}, "e2e4", 1, 100, 0}, {{"e2e4"}, "e7e5", 1, 100, 0}}},
    {"two games at count 2",
     twoGames("1-0", "0-1"),
     2,
     2,
     2,
     {{{}, "e2e4", 2, 50, 50}, {{"e2e4"}, "e7e5", 2, 50, 50}}},
    {"two games at count 3: empty book", twoGames("1-0", "0-1"), 2, 3, 0, {}},
    {"two first moves",
     "[Result \"1-0\"]\n1. e4 e5 *\n\n[Result \"1/2-1/2\"]\n1. d4 d5 *\n",
     2,
     1,
     3,
     {{{}, "e2e4", 1, 100, 0}, {{}, "d2d4", 1, 0, 0}}},
    {"short game dropped",
     "[Result \"0-1\"]\n1. f3 e5 2. g4 0-1\n\n[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6 1-0\n",
     4,
     1,
     4,
     {{{}, "e2e4", 1, 100, 0}, {{"e2e4", "e7e5"}, "g1f3", 1, 100, 0}}},
    {"the shortest line keeps its weight",
     "[Result \"1-0\"]\n1. e4 e5 *\n[Result \"1-0\"]\n1. e4 c5 *\n[Result \"0-1\"]\n1. e4 e5 *\n",
     2,
     1,
     2,
     {{{}, "e2e4", 3, 66, 33}, {{"e2e4"}, "e7e5", 2, 50, 50}, {{"e2e4"}, "c7c5", 1, 100, 0}}},
    {"comments, variations, glyphs and 12...",
     "1. e4 {c} (1. d4 d5 (1... Nf6)) e5 $1 2. Nf3 $2 2... Nc6 {x} 3. Bb5 *\n",
     5,
     1,
     5,
     {{{"e2e4", "e7e5", "g1f3", "b8c6"}, "f1b5", 1, 0, 0}}},
    {"castling king side",
     "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 *\n",
     8,
     1,
     8,
     {{{"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5"}, "e1g1", 1, 0, 0}}},
    {"castling queen side",
     "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. O-O-O O-O-O *\n",
     10,
     1,
     10,
     {{{"d2d4", "d7d5", "b1c3", "b8c6", "c1f4", "c8f5", "d1d2", "d8d7"}, "e1c1", 1, 0, 0},
      {{"d2d4", "d7d5", "b1c3", "b8c6", "c1f4", "c8f5", "d1d2", "d8d7", "e1c1"}, "e8c8", 1, 0, 0}}},
    {"Nbd7",
     "1. e4 d6 2. d4 Nf6 3. Nc3 Nbd7 *\n",
     6,
     1,
     6,
     {{{"e2e4", "d7d6", "d2d4", "g8f6", "b1c3"}, "b8d7", 1, 0, 0}}},
    {"en passant",
     "1. e4 Nf6 2. e5 d5 3. exd6 *\n",
     5,
     1,
     5,
     {{{"e2e4", "g8f6", "e4e5", "d7d5"}, "e5d6", 1, 0, 0}}},
    {"an illegal move ends its line",
     "1. e4 e5 2. Ke3 Nc6 *\n",
     4,
     1,
     2,
     {{{}, "e2e4", 1, 0, 0}, {{"e2e4"}, "e7e5", 1, 0, 0}}},
    {"castling with a check sign ends its line", "1. e4 e5 2. O-O+ Nc6 *\n", 4, 1, 2, {{{}, "e2e4", 1, 0, 0}}},
};

// What GoogleTest prints for the case (in failures and in the test list).
void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.name; }

class BookBuilding : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BookBuilding, WritesTheExpectedBook) {
    const BuildCase& c = GetParam();
    BuiltBook built = buildFromPgn(c.pgn, c.depth, c.count);
    ASSERT_EQ(built.result, 1);
    ASSERT_GE(built.bytes.size(), 12u);
    EXPECT_EQ(std::string(built.bytes.begin(), built.bytes.begin() + 4), "BOOK");
    EXPECT_EQ(u32At(built.bytes, 4), 65537u);
    EXPECT_EQ(u32At(built.bytes, 8), c.entries);
    EXPECT_EQ(built.book.size(), c.entries);
    for (std::size_t i = 1; i < built.book.size(); ++i)
        EXPECT_LT(built.book.entry(i - 1).key, built.book.entry(i).key);

    for (const ExpectedMove& expected : c.moves) {
        Board board = boardAfter(expected.position);
        std::optional<BookEntry> entry = built.book.find(board.key);
        ASSERT_TRUE(entry.has_value()) << expected.move;
        Move word = legalMove(board, expected.move);
        const BookMove* found = nullptr;
        for (int i = 0; i < entry->moveCount; ++i)
            if (entry->moves[i].move == word) found = &entry->moves[i];
        ASSERT_NE(found, nullptr) << expected.move;
        EXPECT_EQ(found->weight, expected.weight) << expected.move;
        EXPECT_EQ(found->whiteWinPercent, expected.whitePercent) << expected.move;
        EXPECT_EQ(found->blackWinPercent, expected.blackPercent) << expected.move;
    }
    EXPECT_EQ(built.bytes, referenceBuild(c.pgn, c.depth, c.count));
}

INSTANTIATE_TEST_SUITE_P(Collections, BookBuilding, ::testing::ValuesIn(buildCases),
                         [](const ::testing::TestParamInfo<BuildCase>& info) {
                             return caseName(info.param.name);
                         });

TEST(BookBuilding, OneGameGivesTheExactFile) {
    BuiltBook built = buildFromPgn(OneGame, 2, 1);
    ASSERT_EQ(built.bytes.size(), 12u + 2 * 22u);
    Board start = boardAfter({});
    Board afterE4 = boardAfter({"e2e4"});
    bool startFirst = start.key < afterE4.key;
    std::size_t startAt = startFirst ? 12 : 34;
    std::size_t e4At = startFirst ? 34 : 12;
    EXPECT_EQ(u64At(built.bytes, startAt), start.key);
    EXPECT_EQ(u32At(built.bytes, startAt + 8), 1u);
    EXPECT_EQ(u32At(built.bytes, startAt + 12), legalMove(start, "e2e4"));
    EXPECT_EQ(u32At(built.bytes, startAt + 16), 1u);
    EXPECT_EQ(built.bytes[startAt + 20], 100);
    EXPECT_EQ(built.bytes[startAt + 21], 0);
    EXPECT_EQ(u64At(built.bytes, e4At), afterE4.key);
    EXPECT_EQ(u32At(built.bytes, e4At + 12), legalMove(afterE4, "e7e5"));
}

TEST(BookBuilding, FirstSixteenMovesOfAPositionStay) {
    // Twenty different first moves: the position keeps the first sixteen in
    // table order, and the file orders them by weight.
    std::string pgn;
    const char* firsts[] = {"a3", "a4", "b3", "b4", "c3", "c4", "d3",  "d4",  "e3",  "e4",
                            "f3", "f4", "g3", "g4", "h3", "h4", "Na3", "Nc3", "Nf3", "Nh3"};
    for (int i = 0; i < 20; ++i)
        for (int repeat = 0; repeat <= i % 3; ++repeat)
            pgn += std::string("[Event \"x\"]\n1. ") + firsts[i] + " *\n";
    BuiltBook built = buildFromPgn(pgn, 1, 1);
    ASSERT_EQ(built.book.size(), 1u);
    EXPECT_EQ(built.book.entry(0).moveCount, 16);
    for (int i = 1; i < 16; ++i)
        EXPECT_GE(built.book.entry(0).moves[i - 1].weight, built.book.entry(0).moves[i].weight);
    EXPECT_EQ(built.bytes, referenceBuild(pgn, 1, 1));
}

TEST(BookBuilding, Failures) {
    ensureTables();
    Board board;
    std::string pgn = tempPath("failures.pgn");
    std::string longPgn = tempPath("failures-long.pgn");
    std::string book = tempPath("failures.bin");
    writeFile(pgn, std::string(OneGame));
    // 32 plies: the knights go out and back four times.
    std::string knights;
    for (int move = 1; move <= 16; ++move)
        knights += std::to_string(move) + (move % 2 == 1 ? ". Nf3 Nf6 " : ". Ng1 Ng8 ");
    writeFile(longPgn, knights + "*\n");
    std::remove(book.c_str());

    const struct {
        const char* name;
        std::string pgnPath;
        std::string bookPath;
        int depth;
        int result;
        bool bookWritten;
    } cases[] = {
        {"missing PGN", tempPath("missing.pgn"), book, 2, 0, false},
        {"depth above 32", pgn, book, 33, 0, false},
        {"depth 0", pgn, book, 0, 0, false},
        {"unwritable book", pgn, "/nonexistent-directory/book.bin", 2, 0, false},
        {"no game as long as the depth", pgn, book, 4, 0, false},
        {"depth 32", longPgn, book, 32, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildBookOnBoard(board, c.pgnPath.c_str(), c.bookPath.c_str(), c.depth, 1), c.result);
        std::ifstream written(c.bookPath, std::ios::binary);
        EXPECT_EQ(written.good(), c.bookWritten);
        std::remove(book.c_str());
    }
    std::remove(pgn.c_str());
    std::remove(longPgn.c_str());
}

TEST(BookBuilding, AgreesWithTheReferenceOnTheSharedGames) {
    const std::string text = sharedGames();
    ASSERT_FALSE(text.empty());
    // The reference is quadratic: use the first games only.
    auto firstGames = [&text](int games) {
        std::size_t position = 0;
        for (int g = 0; g <= games && position != std::string::npos; ++g)
            position = text.find("[Event ", position + 1);
        return text.substr(0, position == std::string::npos ? text.size() : position);
    };
#ifdef VEXLOR_SLOW_BUILD
    const int scale = 1;
#else
    const int scale = 3;
#endif
    // The last two cases are the whole collection, as the default book
    // takes it and as deep as the builder reads.
    const struct {
        int games, depth, count;
    } cases[] = {{100 * scale, 2, 1}, {100 * scale, 8, 1},  {100 * scale, 8, 3}, {60 * scale, 20, 1},
                 {60 * scale, 32, 1}, {100 * scale, 12, 2}, {1000000, 20, 2},    {1000000, 32, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.games << " games, depth " << c.depth << ", count " << c.count);
        std::string pgn = firstGames(c.games);
        BuiltBook built = buildFromPgn(pgn, c.depth, c.count);
        ASSERT_EQ(built.result, 1);
        EXPECT_GT(built.book.size(), 0u);
        EXPECT_EQ(built.bytes, referenceBuild(pgn, c.depth, c.count));
    }
}

TEST(BookBuilding, AgreesWithTheReferenceOnRandomCollections) {
    std::mt19937 random(77);
#ifdef VEXLOR_SLOW_BUILD
    const int rounds = 8;
#else
    const int rounds = 40;
#endif
    for (int round = 0; round < rounds; ++round) {
        int spread = 2 + round % 5;
        bool noise = round % 2 == 1;
        std::string pgn = randomGamesPgn(random, 60, 30, spread, noise);
        int depth = 1 + static_cast<int>(random() % 24);
        int count = 1 + static_cast<int>(random() % 3);
        SCOPED_TRACE(::testing::Message() << "round " << round << " depth " << depth << " count " << count);
        BuiltBook built = buildFromPgn(pgn, depth, count);
        ASSERT_EQ(built.result, 1);
        EXPECT_EQ(built.bytes, referenceBuild(pgn, depth, count));
    }
}

// The first read of a two-read build loses no line played twice, whatever
// the share of lines played once its filter lets through: the table counted
// through the filter holds every such line with the same counts, in the
// same order, as the table of all lines.
TEST(BookBuilding, TheRepeatFilterKeepsEveryLinePlayedTwice) {
    std::mt19937 random(5);
    const std::string pgn = randomGamesPgn(random, 3000, 24, 4, false);
    auto readAll = [&pgn](PgnReader& reader) {
        std::istringstream in(pgn);
        for (std::string line; std::getline(in, line);) reader.readLine((line + "\n").c_str());
    };
    LineTable all;
    PgnReader allReader(12, [&all](const PgnGame& game) { all.addGame(game); });
    readAll(allReader);
    std::vector<std::size_t> repeated;  // lines of `all` played twice or more
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all.line(i).occurrences >= 2) repeated.push_back(i);
    ASSERT_GT(repeated.size(), 1000u);
    ASSERT_LT(repeated.size(), all.size() / 2);

    const struct {
        std::uint64_t bits;
        double mostKeptPerRepeated;  // a bound on the lines played once let through
    } filters[] = {{1 << 10, 100.0}, {1 << 22, 1.05}};
    for (const auto& f : filters) {
        SCOPED_TRACE(::testing::Message() << f.bits << " bits");
        RepeatFilter filter(f.bits);
        PgnReader noter(12, [&filter](const PgnGame& game) { filter.addGame(game); });
        readAll(noter);
        LineTable kept;
        PgnReader keptReader(12, [&kept, &filter](const PgnGame& game) { kept.addGame(game, &filter); });
        readAll(keptReader);
        EXPECT_LE(static_cast<double>(kept.size()), f.mostKeptPerRepeated * static_cast<double>(repeated.size()));
        std::size_t next = 0;
        for (std::size_t i = 0; i < kept.size() && next < repeated.size(); ++i) {
            if (kept.line(i).occurrences < 2) continue;
            const BookLine& expected = all.line(repeated[next]);
            ASSERT_EQ(kept.lineTexts(i), all.lineTexts(repeated[next]));
            EXPECT_EQ(kept.line(i).occurrences, expected.occurrences);
            EXPECT_EQ(kept.line(i).whiteWins, expected.whiteWins);
            EXPECT_EQ(kept.line(i).blackWins, expected.blackWins);
            ++next;
        }
        EXPECT_EQ(next, repeated.size());
    }
}

// Games of the text that reach the depth, read as the builder reads a file.
int gamesOfDepth(const std::string& text, int depth) {
    const std::string path = tempPath("games-of-depth.pgn");
    writeFile(path, text);
    int games = 0;
    PgnReader reader(depth, [&games](const PgnGame&) { ++games; });
    EXPECT_EQ(readPgnFile(path.c_str(), reader), 1);
    std::remove(path.c_str());
    return games;
}

TEST(BookBuilding, RandomTextNeverCrashesAndAgreesWithTheReference) {
    std::mt19937 random(99);
    const std::string alphabet = "[]{}()\"$.-/*0123456789 \r\n\tNBRQKOxabcdefgh+#=!?Result";
#ifdef VEXLOR_SLOW_BUILD
    const int rounds = 30;
#else
    const int rounds = 200;
#endif
    for (int round = 0; round < rounds; ++round) {
        std::string text;
        int length = static_cast<int>(random() % 6000);
        for (int i = 0; i < length; ++i)
            text += random() % 50 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        if (round % 10 == 0) text += std::string(5000, 'e');  // a line read in pieces
        int depth = 1 + static_cast<int>(random() % 8);
        BuiltBook built = buildFromPgn(text, depth, 1);
        // Text without a single game of the depth makes no book at all.
        if (gamesOfDepth(text, depth) == 0) {
            EXPECT_EQ(built.result, 0) << "round " << round;
            EXPECT_TRUE(built.bytes.empty()) << "round " << round;
            continue;
        }
        ASSERT_EQ(built.result, 1) << "round " << round;
        EXPECT_EQ(built.bytes, referenceBuild(text, depth, 1)) << "round " << round;
    }
}

TEST(BookBuilding, EngineFormLeavesTheEngineReset) {
    ensureTables();
    auto engine = std::make_unique<Engine>();
    engine->initTables(1);
    engine->newGame();
    std::string pgn = tempPath("engine.pgn");
    std::string book = tempPath("engine.bin");
    writeFile(pgn, std::string(OneGame));
    engine->gameRecordCount = 7;
    EXPECT_EQ(buildBook(*engine, pgn.c_str(), book.c_str(), 2, 1), 1);
    EXPECT_EQ(engine->gameRecordCount, 0);
    EXPECT_EQ(engine->board.key, boardAfter({}).key);
    EXPECT_TRUE(engine->book.empty());  // the Engine's own book is not touched
    EXPECT_EQ(readFile(book), buildFromPgn(OneGame, 2, 1).bytes);
    engine->releaseTables();
    std::remove(pgn.c_str());
    std::remove(book.c_str());
}

// Runs the engine binary with arguments in a directory; returns its exit
// status, and its peak resident memory in kilobytes through peakKilobytes.
// (On Windows the peak memory is not measured: peakKilobytes stays.)
int runEngine(const std::vector<std::string>& arguments, const std::string& directory,
              long* peakKilobytes = nullptr) {
#ifdef _WIN32
    (void)peakKilobytes;
    const ProcessResult result = runProcess(VEXLOR_EXE, arguments, "", directory, 60.0);
    return result.timedOut ? -1 : result.exitStatus;
#else
    pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        std::string exe = VEXLOR_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> copies(arguments);
        for (std::string& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (peakKilobytes != nullptr) *peakKilobytes = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

TEST(BookBuildingMode, CommandLineBuildsTheBookAndReportsFailure) {
    std::string pgn = tempPath("mode.pgn");
    std::string book = tempPath("mode.bin");
    writeFile(pgn, std::string(OneGame));
    std::remove(book.c_str());
    std::string directory = ::testing::TempDir();
    EXPECT_EQ(runEngine({"-buildbook", pgn, book, "2", "1"}, directory), 1);
    EXPECT_EQ(readFile(book), buildFromPgn(OneGame, 2, 1).bytes);
    EXPECT_EQ(runEngine({"-buildbook", tempPath("missing.pgn"), book, "2", "1"}, directory), 0);
    std::remove(pgn.c_str());
    std::remove(book.c_str());
}

// The builder's memory grows with the book it writes: a few dozen bytes per
// line and offer kept, not a whole sixteen-move entry per position, and when
// only lines played twice count, not with the many lines played once (a bit
// per byte of PGN text finds those). On a collection of mostly different
// games each build adds well under 120 bytes per book position (and that
// bit per byte) to the engine's memory.
TEST(BookBuildingMode, MemoryGrowsWithThePositionsKept) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own memory would hide the builder's";
#endif
#ifdef _WIN32
    GTEST_SKIP() << "the child's peak memory is measured with wait4's rusage, which Windows lacks";
#endif
    std::mt19937 random(31);
    const std::string pgn = tempPath("memory.pgn");
    const std::string tiny = tempPath("memory-tiny.pgn");
    const std::string book = tempPath("memory.bin");
    const std::string games = randomGamesPgn(random, 30000, 32, 40, false);
    writeFile(pgn, games);
    writeFile(tiny, std::string(OneGame));
    const std::string directory = ::testing::TempDir();
    long baseKilobytes = 0;
    ASSERT_EQ(runEngine({"-buildbook", tiny, book, "2", "1"}, directory, &baseKilobytes), 1);
    const struct {
        const char* count;
        std::uint32_t fewestPositions;
        long pgnShare;  // bytes allowed besides the positions
    } cases[] = {{"1", 100000, 0}, {"2", 500, static_cast<long>(games.size())}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "count " << c.count);
        long buildKilobytes = 0;
        ASSERT_EQ(runEngine({"-buildbook", pgn, book, "16", c.count}, directory, &buildKilobytes), 1);
        const std::vector<std::uint8_t> bytes = readFile(book);
        ASSERT_GE(bytes.size(), 12u);
        const std::uint32_t positions = u32At(bytes, 8);
        EXPECT_GT(positions, c.fewestPositions);
        EXPECT_LE((buildKilobytes - baseKilobytes) * 1024, 120L * positions + c.pgnShare)
            << buildKilobytes << " kB against " << baseKilobytes << " kB for a tiny book";
    }
    std::remove(pgn.c_str());
    std::remove(tiny.c_str());
    std::remove(book.c_str());
}

std::set<std::string> filesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// Runs the engine with a limit on the size of the files it writes, as a
// full disk would stop it (the signal such a write raises is ignored, so the
// write fails instead). 0 means no limit.
#ifdef _WIN32
using rlim_t = unsigned long;
// Windows has no limit on the size of the files a process writes: only the
// runs without a limit (0) are made there.
ProcessResult runWithFileSizeLimit(const std::vector<std::string>& arguments, const std::string& directory,
                                   rlim_t fileSizeLimit) {
    if (fileSizeLimit != 0) ADD_FAILURE() << "no file size limit on Windows";
    return runProcess(VEXLOR_EXE, arguments, "", directory, 60.0);
}
#else
ProcessResult runWithFileSizeLimit(const std::vector<std::string>& arguments, const std::string& directory,
                                   rlim_t fileSizeLimit) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    if (fileSizeLimit != 0) {
        rlimit limited = saved;
        limited.rlim_cur = fileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ProcessResult result = runProcess(VEXLOR_EXE, arguments, "", directory, 60.0);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    return result;
}
#endif

// Every way a book build can fail ends with the failure status, a message on
// standard error and the old book exactly as it was, with no file left over.
TEST(BookBuildingMode, AFailedBuildSaysSoAndLeavesTheOldBook) {
    TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string games = sharedGames();
    ASSERT_FALSE(games.empty());
    dir.writeFile("games.pgn", games);
    const std::string oldBook = "BOOK old book, must survive";
    dir.writeFile("old.bin", oldBook);
    std::filesystem::create_directory(dir.path() + "/pgndir");
    const std::set<std::string> before = filesIn(dir.path());

    const struct {
        const char* name;
        const char* pgn;
        const char* book;
        rlim_t fileSizeLimit;
        const char* message;
    } cases[] = {
        {"directory as PGN", "pgndir", "old.bin", 0, "Cannot read PGN file pgndir (Is a directory)"},
        {"missing PGN", "missing.pgn", "old.bin", 0,
         "Cannot read PGN file missing.pgn (No such file or directory)"},
        {"book in a missing directory", "games.pgn", "nodir/book.bin", 0,
         "Error saving opening book nodir/book.bin"},
        {"directory as book", "games.pgn", "pgndir", 0, "Error saving opening book pgndir : it is a directory"},
        {"disk full while writing", "games.pgn", "old.bin", 4096,
         "Error saving opening book old.bin : cannot write it (File too large)"},
        {"book to /dev/full", "games.pgn", "/dev/full", 0,
         "Error saving opening book /dev/full : cannot write it (No space left on device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.book) == "/dev/full" && !std::filesystem::exists("/dev/full")) continue;
#ifdef _WIN32
        if (c.fileSizeLimit != 0) {
            std::cout << "[ SKIPPED  ] case \"" << c.name
                      << "\": Windows has no limit on the size of written files\n";
            continue;
        }
#endif
        ProcessResult result =
            runWithFileSizeLimit({"-buildbook", c.pgn, c.book, "20", "1"}, dir.path(), c.fileSizeLimit);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, 0);  // the program's status for a failed build
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
        EXPECT_EQ(dir.readFile("old.bin"), oldBook);
        EXPECT_EQ(filesIn(dir.path()), before);
    }

    // A build that succeeds replaces the old book and leaves nothing else.
    ProcessResult result = runWithFileSizeLimit({"-buildbook", "games.pgn", "old.bin", "20", "1"}, dir.path(), 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errors, "");
    const std::string written = dir.readFile("old.bin");
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), buildFromPgn(games, 20, 1).bytes);
    EXPECT_EQ(filesIn(dir.path()), before);
}

// A build never writes over the games it reads nor over a file that is not
// a book: the names swapped, one file under two names, a collection without
// a game of the depth, and a target that holds something else all end with
// the failure status and a message, and every file stays byte for byte.
// Only a Vexlor book or an empty file is replaced by a book.
TEST(BookBuildingMode, ABuildNeverReplacesGamesOrOtherFiles) {
    TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string games = sharedGames();
    ASSERT_FALSE(games.empty());
    dir.writeFile("games.pgn", games);
    const std::vector<std::uint8_t> bookBytes = buildFromPgn(OneGame, 2, 1).bytes;
    dir.writeFile("book.bin", std::string(bookBytes.begin(), bookBytes.end()));
    dir.writeFile("nogame.pgn", "[Event \"no moves\"]\n[Result \"*\"]\n\n*\nsome text\n");
    dir.writeFile("notes.txt", "notes, not a book\n");
    dir.writeFile("polyglot.bin", std::string(32, '\x11'));  // two Polyglot records
    // Windows gives symbolic links to administrators only (and wine makes
    // none): the case with one is then left out.
    std::error_code noLink;
    std::filesystem::create_symlink("games.pgn", dir.path() + "/link.pgn", noLink);
    if (noLink)
        std::cout
            << "[ SKIPPED  ] case \"a symbolic link to the games as the book\": no symbolic link can be made "
               "here ("
            << noLink.message() << ")\n";
    std::filesystem::create_hard_link(dir.path() + "/games.pgn", dir.path() + "/hard.pgn");
    const std::set<std::string> names = filesIn(dir.path());
    std::map<std::string, std::string> before;
    for (const std::string& name : names) before[name] = dir.readFile(name);

    const struct {
        const char* name;
        const char* pgn;
        const char* book;
        const char* message;
    } cases[] = {
        {"the names swapped", "book.bin", "games.pgn",
         "No book written: the PGN file book.bin is a Vexlor opening book, not a game collection"},
        {"a Polyglot book and the games swapped", "polyglot.bin", "games.pgn",
         "No book written: games.pgn exists and is not a Vexlor book"},
        {"one file for both", "games.pgn", "games.pgn",
         "No book written: the PGN file games.pgn and the book file games.pgn are the same file"},
        {"a symbolic link to the games as the book", "games.pgn", "link.pgn",
         "No book written: the PGN file games.pgn and the book file link.pgn are the same file"},
        {"a hard link to the games as the book", "hard.pgn", "games.pgn",
         "No book written: the PGN file hard.pgn and the book file games.pgn are the same file"},
        {"a collection without a game of the depth", "nogame.pgn", "book.bin",
         "No book written: the PGN file nogame.pgn holds no game of at least 20 plies"},
        {"a text file as the book", "games.pgn", "notes.txt",
         "No book written: notes.txt exists and is not a Vexlor book (it does not begin with \"BOOK\"), so it is "
         "left as it is: name another book file, or remove this one first if it is not needed"},
        {"a Polyglot book as the book", "games.pgn", "polyglot.bin",
         "No book written: polyglot.bin exists and is not a Vexlor book"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (noLink && std::string(c.book) == "link.pgn") continue;
        ProcessResult result = runProcess(VEXLOR_EXE, {"-buildbook", c.pgn, c.book, "20", "2"}, "", dir.path());
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, 0);  // the program's status for a failed build
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
        EXPECT_EQ(filesIn(dir.path()), names);
        for (const std::string& name : names) EXPECT_EQ(dir.readFile(name), before[name]) << name;
    }

    // An empty file may become a book.
    dir.writeFile("empty.bin", "");
    ProcessResult result =
        runProcess(VEXLOR_EXE, {"-buildbook", "games.pgn", "empty.bin", "20", "2"}, "", dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errors, "");
    const std::string written = dir.readFile("empty.bin");
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), buildFromPgn(games, 20, 2).bytes);
}

// Every writer of books keeps a file that is not a book.
TEST(BookBuilding, AWrittenBookNeverReplacesAFileThatIsNotABook) {
    const std::string path = tempPath("not-a-book.pgn");
    writeFile(path, std::string(OneGame));
    OpeningBook book;
    book.addMove(1, 2, 3, 0, 0);
    std::string error;
    EXPECT_EQ(book.writeFile(path.c_str(), error), 0);
    EXPECT_NE(error.find("it exists and is not a Vexlor book"), std::string::npos) << error;
    const std::vector<std::uint8_t> kept = readFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), OneGame);
    std::remove(path.c_str());
}

// A damaged game in the collection is reported and the games after it still
// make the book.
TEST(BookBuildingMode, DamagedGamesAreSkippedAndCounted) {
    TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string valid = "[Event \"b\"]\n[Result \"0-1\"]\n\n1. d4 d5 2. c4 e6 0-1\n";
    const std::string damaged = "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 {unclosed e5 2. Nf3 Nc6 1-0\n\n" +
                                std::string("[Event \"n\"]\n\n1. c4 c5") + std::string(1, '\0') +
                                " 2. Nc3 Nc6 1-0\n\n" + valid;
    dir.writeFile("damaged.pgn", damaged);
    ProcessResult result =
        runProcess(VEXLOR_EXE, {"-buildbook", "damaged.pgn", "book.bin", "4", "1"}, "", dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find("PGN file damaged.pgn : 2 damaged games skipped"), std::string::npos)
        << result.errors;
    const std::string written = dir.readFile("book.bin");
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), buildFromPgn(valid, 4, 1).bytes);
}

TEST(BookBuildingMode, TheDefaultBookLiesNextToTheEngine) {
    std::string exe = VEXLOR_EXE;
    std::string path = exe.substr(0, exe.find_last_of('/') + 1) + "vexlorbook-11.bin";
    ensureTables();
    OpeningBook book;
    ASSERT_EQ(book.readFile(path.c_str()), 1) << path;
    EXPECT_GT(book.size(), 100u);
    std::optional<BookEntry> start = book.find(boardAfter({}).key);
    ASSERT_TRUE(start.has_value());
    EXPECT_GT(start->moveCount, 1);
}

}  // namespace
