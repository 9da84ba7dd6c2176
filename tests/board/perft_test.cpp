// Perft counts, the report formats of the three drivers and the perft suite.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "modes/perftreport.h"
#include "support/process.h"

namespace {

#ifdef VEXLOR_SLOW_BUILD
// Slow builds check suite lines only up to depth 2; CountsMatch skips any deeper expected counts
// the file holds.
constexpr int SuiteMaxDepth = 2;
#else
constexpr int SuiteMaxDepth = 4;
#endif

// One suite line with at least one ';'. number is its 1-based position in the file, counting
// skipped lines too, so case names point at the real file line. counts keeps the (depth, nodes)
// pairs in the order they appear.
struct SuiteLine {
    int number;
    std::string fen;
    std::vector<std::pair<int, unsigned long long>> counts;  // depth, expected
};

// Lines without a ';', such as blank ones, are skipped but still advance number. If the file
// cannot be opened, getline fails at once and the list comes back empty.
std::vector<SuiteLine> loadSuite() {
    std::vector<SuiteLine> lines;
    std::ifstream file(VEXLOR_TEST_DATA "/perftsuite.epd");
    std::string text;
    int number = 0;
    while (std::getline(file, text)) {
        ++number;
        const auto semicolon = text.find(';');
        if (semicolon == std::string::npos) continue;
        std::string fen = text.substr(0, semicolon);
        // Drops trailing spaces before the first ';'. For example, "4k3/8/8/8/8/8/8/4K2R w K - 0 1
        // ;D1 15" keeps "4k3/8/8/8/8/8/8/4K2R w K - 0 1".
        fen.erase(fen.find_last_not_of(' ') + 1);
        SuiteLine line{number, fen, {}};
        // The stream starts at the ';' itself, so the first field read is empty. sscanf then
        // rejects it.
        std::istringstream fields(text.substr(semicolon));
        std::string field;
        while (std::getline(fields, field, ';')) {
            int depth;
            unsigned long long count;
            // The leading space in the format skips any whitespace. " D1 15" gives depth 1, count
            // 15. Fields that do not start with 'D' are ignored.
            if (std::sscanf(field.c_str(), " D%d %llu", &depth, &count) == 2)
                line.counts.push_back({depth, count});
        }
        // A line is kept even with no parsed counts. CountsMatch then fails it through its
        // non-empty assertion rather than silently passing.
        lines.push_back(line);
    }
    return lines;
}

// How a suite line shows in test listings and failure messages: its FEN.
void PrintTo(const SuiteLine& line, std::ostream* out) { *out << line.fen; }

// The case name: the line's number in the file, the side to move and the
// castling rights ("line2_w_KQkq", "line42_b_none").
std::string suiteLineName(const ::testing::TestParamInfo<SuiteLine>& info) {
    std::istringstream fields(info.param.fen);
    std::string placement, side, castling;
    fields >> placement >> side >> castling;
    if (castling.empty() || castling == "-") castling = "none";
    return "line" + std::to_string(info.param.number) + "_" + side + "_" + castling;
}

// SetUpTestSuite runs once before any CountsMatch case, so the board tables are initialised before
// the first FEN is read.
class PerftSuiteLine : public ::testing::TestWithParam<SuiteLine> {
protected:
    static void SetUpTestSuite() { initBoardTables(); }
};

// Runs a driver and returns what it printed.
template <typename Run>
std::string captured(Run run) {
    // Everything the driver writes to stdout between these two calls is collected and returned
    // instead of reaching the test log.
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

std::string writeTempFile(const std::string& name, const std::string& contents) {
    const std::string path = testing::TempDir() + name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the path is returned.
    std::ofstream(path) << contents;
    return path;
}

}  // namespace

TEST_P(PerftSuiteLine, CountsMatch) {
    const SuiteLine& line = GetParam();
    Board board;
    ASSERT_EQ(setBoardFromFen(board, line.fen.c_str()), 1) << line.fen;
    ASSERT_FALSE(line.counts.empty());
    for (const auto& [depth, expected] : line.counts) {
        if (depth > SuiteMaxDepth) continue;
        EXPECT_EQ(countPerft(board, depth), expected) << line.fen << " depth " << depth;
    }
}

INSTANTIATE_TEST_SUITE_P(PerftSuite, PerftSuiteLine, ::testing::ValuesIn(loadSuite()), suiteLineName);

TEST_F(BoardTest, StartPositionCounts) {
    Board board;
    board.setStartPosition();
    // Indexed by depth; entry 0 is unused so that expected[3] is the depth-3 count, 8902.
    const unsigned long long expected[] = {0, 20, 400, 8902, 197281, 4865609};
#ifdef VEXLOR_SLOW_BUILD
    const int maxDepth = 3;
#else
    const int maxDepth = 5;
#endif
    for (int depth = 1; depth <= maxDepth; ++depth) EXPECT_EQ(countPerft(board, depth), expected[depth]);
}

TEST_F(BoardTest, DetailedPerftCounts) {
    const struct {
        int depth;
        unsigned long long nodes, captures, enPassants, checks, mates, promotions, castles;
    } cases[] = {
        {3, 8902, 34, 0, 12, 0, 0, 0},
        {4, 197281, 1576, 0, 469, 8, 0, 0},
    };
    // Each case starts from a fresh board. The copy lets the test confirm that perftDetailed
    // leaves the board unchanged and plyLists null.
    for (const auto& c : cases) {
        Board board;
        board.setStartPosition();
        const Board before = board;
        PerftTester tester;
        tester.board = &board;
        const std::string out = captured([&] { EXPECT_EQ(perftDetailed(tester, c.depth), 1); });
        EXPECT_EQ(tester.nodes, c.nodes);
        EXPECT_EQ(tester.captures, c.captures);
        EXPECT_EQ(tester.enPassants, c.enPassants);
        EXPECT_EQ(tester.checks, c.checks);
        EXPECT_EQ(tester.mates, c.mates);
        EXPECT_EQ(tester.promotions, c.promotions);
        EXPECT_EQ(tester.castles, c.castles);
        std::ostringstream head;
        head << "Depth " << c.depth << "\nNodes = " << c.nodes << "\nNodes captures = " << c.captures
             << "\nNodes e.p = " << c.enPassants << "\nNodes check = " << c.checks << "\nNodes mate = " << c.mates
             << "\nNodes promotion = " << c.promotions << "\nNodes castle = " << c.castles << "\nTime = ";
        // Only the text before the time is compared exactly, since time and speed differ from run
        // to run.
        EXPECT_EQ(out.substr(0, head.str().size()), head.str());
        EXPECT_NE(out.find("\nSpeed = "), std::string::npos);
        EXPECT_TRUE(board == before);
        EXPECT_EQ(tester.plyLists, nullptr);
    }
}

TEST_F(BoardTest, DetailedPerftClassifiesSpecialMoves) {
    // Kiwipete at depth 2: captures, en passant, castles, checks are known.
    Board board = fromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    PerftTester tester;
    tester.board = &board;
    // The report is captured only to keep it out of the test log. The return value is not checked
    // here; the counters are.
    captured([&] { perftDetailed(tester, 3); });
    EXPECT_EQ(tester.nodes, 97862u);
    EXPECT_EQ(tester.captures, 17102u);
    EXPECT_EQ(tester.enPassants, 45u);
    EXPECT_EQ(tester.castles, 3162u);
    EXPECT_EQ(tester.promotions, 0u);
    EXPECT_EQ(tester.checks, 993u);
    EXPECT_EQ(tester.mates, 1u);
}

TEST_F(BoardTest, PerftReportFormat) {
    Board board;
    board.setStartPosition();
    PerftTester tester;
    tester.board = &board;
    const std::string out = captured([&] { EXPECT_EQ(perft(tester, 3), 1); });
    // perft prints just depth and node count before the time, without the detailed counters.
    EXPECT_EQ(out.substr(0, out.find("Time = ")), "Depth 3\nNodes = 8902\n");
    // The 12 characters after "Time = " (7 characters) must have the shape two, ':', two, ':',
    // two, '.', three.
    const std::string time = out.substr(out.find("Time = ") + 7, 12);
    EXPECT_EQ(time.size(), 12u);
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
    EXPECT_EQ(time[8], '.');
    EXPECT_NE(out.find("\nSpeed = "), std::string::npos);
}

TEST_F(BoardTest, DivideListsRootMovesInGenerationOrder) {
    Board board;
    board.setStartPosition();
    PerftTester tester;
    tester.board = &board;
    const std::string out = captured([&] { EXPECT_EQ(divide(tester, 1), 1); });
    std::string expected;
    for (const char* text :
         {"Nb1-a3", "Nb1-c3", "Ng1-f3", "Ng1-h3", "a2-a3", "b2-b3", "c2-c3", "d2-d3", "e2-e3", "f2-f3",
          "g2-g3",  "h2-h3",  "a2-a4",  "b2-b4",  "c2-c4", "d2-d4", "e2-e4", "f2-f4", "g2-g4", "h2-h4"}) {
        char line[64];
        // Each root move is right-aligned in a field of width 10. "Nb1-a3" has 6 characters, so
        // the line is "    Nb1-a3 : 1".
        std::snprintf(line, sizeof line, "%10s : 1\n", text);
        expected += line;
    }
    // The total uses the same width and follows a blank line. Unlike perft, divide prints no
    // "Depth" heading, as the next checks confirm.
    expected += "\n     total : 20\n\nTime = ";
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    EXPECT_EQ(tester.rootMoveCount, 20);
    EXPECT_EQ(out.find("Depth"), std::string::npos);

    // The same tester is reused at depth 3, where e2-e4 leads to 600 leaf nodes out of 8902.
    const std::string deeper = captured([&] { divide(tester, 3); });
    EXPECT_NE(deeper.find("    e2-e4 : 600\n"), std::string::npos);
    EXPECT_NE(deeper.find("     total : 8902\n"), std::string::npos);
}

TEST_F(BoardTest, DriversRefuseBadDepthsAndMissingBoards) {
    Board board;
    board.setStartPosition();
    PerftTester tester;
    tester.board = &board;
    // Zero, negative and over-large depths make every driver return 0, and countPerft returns 0
    // nodes. Depth 127 is shown accepted below.
    for (int depth : {0, -1, 128, 1000}) {
        captured([&] {
            EXPECT_EQ(perft(tester, depth), 0) << depth;
            EXPECT_EQ(divide(tester, depth), 0) << depth;
            EXPECT_EQ(perftDetailed(tester, depth), 0) << depth;
        });
        EXPECT_EQ(countPerft(board, depth), 0u);
    }
    // A tester whose board was never set is refused with 0.
    PerftTester empty;
    EXPECT_EQ(perft(empty, 2), 0);
    // The deepest allowed depth is accepted (a position with no moves keeps it fast).
    Board stalemate = fromFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    // Black to move has no legal move, so depth 127 finishes at once with 0 nodes.
    tester.board = &stalemate;
    const std::string out = captured([&] { EXPECT_EQ(perft(tester, 127), 1); });
    EXPECT_EQ(out.substr(0, 22), "Depth 127\nNodes = 0\nTi");
}

TEST_F(BoardTest, SuiteScoresAndBoundsItsInput) {
    std::string longField(400, '9');
    std::string manyFields;
    // Forty depth-9 fields precede the depth-2 count on one line, checking that field count is
    // bounded. The run is at depth 2.
    for (int i = 0; i < 40; ++i) manyFields += " ;D9 1";
    const std::string contents =
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1 ;D1 15 ;D2 66\n"  // passes
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1 ;D1 15 ;D2 67\n"  // wrong count
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1 ;D1 15\n"         // no count for depth 2
        "\n"                                              // skipped
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1" +
        manyFields + " ;D2 66\n" +  // many fields: passes
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1 ;D" + longField + " ;D2 " + longField + "\n" +
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1 ;d2 66;D3 1197\n"  // lower-case d
        "bad fen ;D2 66\n";                                // previous position counted
    const std::string path = writeTempFile("suite.epd", contents);
    Board board;
    PerftTester tester;
    tester.board = &board;
    // With depth 2, runPerftSuite prints only the final score line, so the whole output can be
    // compared exactly.
    const std::string out = captured([&] { EXPECT_EQ(runPerftSuite(tester, path.c_str(), 2), 1); });
    // Lines: pass, fail, fail, pass, (overlong line: cut at 511, no count) fail, pass, pass.
    EXPECT_EQ(out, "score = 4 / 7\n");
}

TEST_F(BoardTest, SuiteWithoutFileReturnsZero) {
    Board board;
    PerftTester tester;
    tester.board = &board;
    // A missing file gives 0 and no output at all, not even a score line.
    const std::string out = captured([&] { EXPECT_EQ(runPerftSuite(tester, "/nonexistent/suite.epd", 3), 0); });
    EXPECT_EQ(out, "");
}

// The real program: -perftd and -perft on the start position and from a FEN.
TEST(PerftCommandLine, ReportsCounts) {
    const struct {
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {{"-perftd", "3"},
         "Depth 3\nNodes = 8902\nNodes captures = 34\nNodes e.p = 0\nNodes check = 12\n"
         "Nodes mate = 0\nNodes promotion = 0\nNodes castle = 0\nTime = "},
        {{"-perftd", "4"},
         "Depth 4\nNodes = 197281\nNodes captures = 1576\nNodes e.p = 0\nNodes check = 469\n"
         "Nodes mate = 8\nNodes promotion = 0\nNodes castle = 0\nTime = "},
        {{"-perft", "3", "-fen", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"}, "Depth 3\nNodes = 1197\nTime = "},
    };
    for (const auto& c : cases) {
        // Runs the built program with empty input, in the test temp directory, with a 60-second
        // limit. Only its output is used, and it is searched for the expected prefix because time
        // and speed follow it.
        const std::string out = runProcess(VEXLOR_EXE, c.arguments, "", testing::TempDir(), 60.0).output;
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.arguments[0] << " " << c.arguments[1] << "\n"
                                                           << out;
    }
}
