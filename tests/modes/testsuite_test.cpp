// The EPD test suite: move text, scoring of bm/am lines, report layout.
#include "modes/testsuite.h"
#include "book/san.h"

#include <cstdio>
#include <fstream>

#include "board/movegen.h"
#include "search/search_fixture.h"
#include "support/tempdir.h"

namespace {

// Looks up a coordinate move in the current position and returns the text epdMoveText writes for
// it. A failed lookup is reported with the move's text, and the check goes on rather than stopping
// the test.
std::string shortText(Engine& engine, const char* move) {
    char text[SanTextSize];
    const Move m = findMove(engine, move);
    EXPECT_NE(m, 0u) << move;
    epdMoveText(engine.board, m, text);
    return text;
}

// The three knight cases show which qualifier is chosen. The rank digit is used when the two
// knights that reach f3 share a file, and the file letter otherwise, whether or not they share the
// rank.
TEST(ShortAlgebraicTest, Texts) {
    struct Case {
        const char* fen;
        const char* move;
        const char* text;
    };
    const Case cases[] = {
        {"4k3/8/8/6N1/8/8/8/4K1N1 w - - 0 1", "g1f3", "N1f3"},  // g1 and g5 share the file
        {"4k3/8/8/8/8/8/8/2K1N1N1 w - - 0 1", "g1f3", "Ngf3"},  // g1 and e1 share the rank
        {"4k3/8/8/8/8/8/3N4/4K1N1 w - - 0 1", "g1f3", "Ngf3"},  // g1 and d2 share neither
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
        {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", "Qxd5"},
        {"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "O-O"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d2", "Kd2"},
    };
    auto engine = makeEngine(1);
    for (const Case& c : cases) {
        setFen(*engine, c.fen);
        EXPECT_EQ(shortText(*engine, c.move), c.text) << c.fen;
    }
}

// Runs the suite on a file with the given text and returns what it printed.
std::string runSuite(Engine& engine, const std::string& text, int* result = nullptr) {
    TempWorkDir dir;
    dir.writeFile("suite.epd", text);
    const std::string path = dir.path() + "/suite.epd";
    testing::internal::CaptureStdout();
    const int status = runTestSuite(engine, path.c_str());
    // Flushes the C stream so that text the run left in stdout's buffer reaches the capture before
    // it is read back.
    std::fflush(stdout);
    if (result) *result = status;
    return testing::internal::GetCapturedStdout();
}

// Searches to a fixed depth of 3, so every searched line ends at a known depth for the report's
// depth line to be checked against.
std::unique_ptr<Engine> suiteEngine() {
    auto engine = makeEngine(4);
    engine->searchMode = ModeFixedDepth;
    engine->depthLimit = 3;
    return engine;
}

// White mates only by castling king side.
constexpr char CastleMate[] = "8/8/8/8/8/3P1k1P/3P3P/2N1K2R w K - ";

TEST(TestSuiteTest, ScoresBestAndAvoidMoves) {
    auto engine = suiteEngine();
    // The first line writes the castling move with zeros, and the report echoes it as O-O. The
    // engine's O-O is scored ok against bm, ok against an am list that lacks it, and bad against
    // am O-O.
    const std::string text = std::string(CastleMate) + "bm 0-0; id \"castle.bm\";\n" + CastleMate +
                             "am Nb3 Rf1; id \"castle.am\";\n" + CastleMate + "am O-O; id \"castle.bad\";\n" +
                             "just a comment line\n\n";
    const std::string out = runSuite(*engine, text);
    EXPECT_NE(out.find("Vexlor version 1.9.1\n\nTest suite : "), std::string::npos);
    EXPECT_NE(out.find(std::string(CastleMate) + " bm O-O; id castle.bm;\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("result => 'O-O' : ok\n"), std::string::npos);
    EXPECT_NE(out.find("result => 'O-O' : bad\n"), std::string::npos);
    // Three searched lines and the comment count; the empty line does not.
    EXPECT_NE(out.find("\nScore = 2 / 4\n"), std::string::npos) << out;
    // Min and max are both 3 yet the average is 2, so the average is not taken over the three
    // searched lines alone.
    EXPECT_NE(out.find("\nDepth min = 3, max = 3, average = 2\n"), std::string::npos) << out;
    // Bad lines are listed as read from the file, quotes included, unlike the echoed line above.
    EXPECT_NE(out.find("\nBad results : \n" + std::string(CastleMate) + "am O-O; id \"castle.bad\";\n"),
              std::string::npos);
    EXPECT_EQ(engine->testSuiteRunning, 0);
}

TEST(TestSuiteTest, BadFenIsReportedAndTheRunGoesOn) {
    auto engine = suiteEngine();
    // A line whose FEN cannot be read is still counted and scored as a miss.
    const std::string out = runSuite(*engine, "xx/yy w - - bm e4; id \"broken\";\n");
    EXPECT_NE(out.find("ERROR : bad FEN !\n"), std::string::npos);
    EXPECT_NE(out.find("\nScore = 0 / 1\n"), std::string::npos);
    EXPECT_NE(out.find("\nBad results : \nxx/yy w - - bm e4; id \"broken\";\n"), std::string::npos);
}

TEST(TestSuiteTest, EmptyFilePrintsOnlyTheHeader) {
    auto engine = suiteEngine();
    int status = 0;
    // Status 1 with no Score section: a file with no lines to test is not a failure, and only the
    // header is printed.
    const std::string out = runSuite(*engine, "\n\n", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.find("Score"), std::string::npos);
    EXPECT_EQ(out.substr(0, 15), "Vexlor version ");
}

TEST(TestSuiteTest, LongFieldsAreCut) {
    auto engine = suiteEngine();
    // The 64-character moves field after bm comes back as 31 characters (O-O, a blank and 27 x),
    // and the 400-character id as 255. The cut field still starts with O-O, so the engine's move
    // scores ok.
    const std::string longMoves(60, 'x');
    const std::string longName(400, 'n');
    const std::string out =
        runSuite(*engine, std::string(CastleMate) + "bm O-O " + longMoves + "; id \"" + longName + "\";\n");
    EXPECT_NE(out.find(" bm O-O " + std::string(27, 'x') + "; id " + std::string(255, 'n') + ";\n"),
              std::string::npos);
    EXPECT_NE(out.find("result => 'O-O' : ok"), std::string::npos);
}

TEST(TestSuiteTest, MissingFileFails) {
    auto engine = suiteEngine();
    // A file that cannot be opened makes both runners return 0.
    EXPECT_EQ(runTestSuite(*engine, "/nonexistent/suite.epd"), 0);
    EXPECT_EQ(runSeeTest(*engine, "/nonexistent/suite.epd"), 0);
}

TEST(SeeSuiteTest, CountsPositionsAndExchanges) {
    auto engine = makeEngine(1);
    TempWorkDir dir;
    dir.writeFile("see.epd",
                  "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"a\";\n"
                  "bad fen bm e4;\n"
                  "4k3/8/8/8/8/8/8/4K3 b - - am Kd7; id \"b\";\n"
                  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4;\n");
    const std::string path = dir.path() + "/see.epd";
    testing::internal::CaptureStdout();
    // Only the fixed counts for this file are checked; time and speed depend on the machine, so
    // only their labels are looked for.
    EXPECT_EQ(runSeeTest(*engine, path.c_str()), 1);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Count positions = 2\nCount SEE = 25\nTime = "), std::string::npos) << out;
    EXPECT_NE(out.find("Speed : "), std::string::npos);
}

}  // namespace
