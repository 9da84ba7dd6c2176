// The -checkfensuite syntax check and the -evalsuite driver, on small
// fixture files; one end-to-end run of each mode through the real binary.
#include "modes/evalsuite.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "eval/strength.h"
#include "search/engine.h"
#include "search/tables.h"
#include "support/process.h"

namespace {

// checkFenLine returns 1 or 0. A line must have a blank after the en-passant field: "w - - " is
// valid but "w - -" is not. After the clock digits anything may follow, but a run of 31 digits,
// two blanks after the board, or a byte of 128 or more rejects the line.
TEST(CheckFenLine, Cases) {
    struct Case {
        const char* line;
        int valid;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ", 1},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 ", 1},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 1},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\"; ", 1},  // EPD
        {"8/8/8/8/8/8/8/8 w - - ", 1},                                                            // no kings
        {"4k3/8/8/8/8/8/8/R3K2R w KKQQ - 0 1 ", 1},  // castling letters are not checked further
        {"4k3/8/8/8/8/8/8/4K3 w - - ", 1},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0},                // stops in the en-passant field
        {"4/8/8/8/8/8/8/4K3 w - - 0 1", 1},              // a short rank is accepted
        {"4k3/8/8/8/8/8/8/4K3 w - e3 0x1 anything", 1},  // anything after the clock digits
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},           // pawn on the eighth rank
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", 0},           // pawn on the first rank
        {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", 0},           // two White kings
        {"4k3/NNNNNNNN/NN6/8/8/8/8/4K3 w - - 0 1", 0},   // a tenth knight
        {"4k3/8/8/8/8/8/8/4K3N w - - 0 1", 0},           // nine squares in a rank
        {"4k3/8/8/8/8/8/8/5K4 w - - 0 1", 0},            // digits adding up to more than 8
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", 0},            // side neither w nor b
        {"4k3/8/8/8/8/8/8/4K3 w KX - 0 1", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - e3e 0 1", 0},  // a second file letter
        {"4k3/8/8/8/8/8/8/4K3 w - 3 0 1", 0},    // rank before file
        {"4k3/8/8/8/8/8/8/4K3 w - ", 0},
        {"4k3/8/8/8/8/8/8/4K3 w", 0},
        {"4k3/8/8/8/8/8/8/4K3  w - - 0 1", 0},                             // two blanks after the board
        {"4k3/8/8/8/8/8/8/4K3 w - - 1234567890123456789012345678901", 0},  // 31 digits
        {"4k3/8/8/8/8/8/8/4K3 w - - 123456789012345678901234567890", 1},   // 30 digits
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 \xC3\xA9", 0},                     // a byte of 128 or more
        {"4k3/8/8/8/8/8/8/4K3\tw - - 0 1", 1},                             // control characters are blanks
        {"4x3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(checkFenLine(c.line), c.valid) << c.line;
}

// Runs a suite with its output captured in a temporary file.
template <typename Run>
std::string captureOutput(Run run) {
    std::FILE* out = std::tmpfile();
    run(out);
    std::fflush(out);
    std::rewind(out);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
    std::fclose(out);
    return text;
}

// Whether `text` is exactly "\nTime : hh:mm:ss.mmm\nSpeed : N eval/s\n";
// `speed` receives N.
bool isTimeAndSpeed(const std::string& text, int& speed) {
    const char* layout = "\nTime : 00:00:00.000\nSpeed : ";  // '0' stands for any digit
    const size_t prefix = std::strlen(layout);
    // At least one character must follow the fixed prefix for the speed number.
    if (text.size() <= prefix) return false;
    for (size_t i = 0; i < prefix; ++i) {
        const bool ok =
            layout[i] == '0' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == layout[i];
        if (!ok) return false;
    }
    int consumed = 0;
    // In scanf a "\n" matches any white space, even none, so %n alone cannot prove the newline
    // exists. The last check requires that everything was consumed and that the text really ends
    // in '\n'.
    if (std::sscanf(text.c_str() + prefix, "%d eval/s\n%n", &speed, &consumed) != 1) return false;
    return prefix + static_cast<size_t>(consumed) == text.size() && text.back() == '\n';
}

class SuiteTest : public ::testing::Test {
protected:
    // A single Engine is shared by every SuiteTest test, set up once with initTables and newGame.
    // Engine state and globals changed by one test therefore carry into later tests.
    static void SetUpTestSuite() {
        engine = new Engine();
        initTables(*engine, 1);
        engine->newGame();
    }
    // The tables are released before the Engine they were set up for is deleted.
    static void TearDownTestSuite() {
        engine->releaseTables();
        delete engine;
        engine = nullptr;
    }

    // A fixture file in the temporary directory with the given contents.
    std::string writeFile(const char* name, const std::string& contents) {
        // Binary mode writes fixture text byte for byte, so the "\r\n" line in one fixture reaches
        // the suite unchanged.
        const std::string path = ::testing::TempDir() + name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    static Engine* engine;
};
Engine* SuiteTest::engine = nullptr;

// Four non-empty lines are counted and the empty line is skipped. "x" and the two-White-kings line
// fail, while the CRLF line passes, giving "2 / 4". Each invalid line is echoed with a blank
// added. The run also leaves the shared engine in move-time mode with a moveTime of 10000000.
TEST_F(SuiteTest, CheckFenSuiteReportsInvalidLinesAndCounts) {
    const std::string path = writeFile("checkfen.txt",
                                       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
                                       "\n"
                                       "x\n"
                                       "4k3/8/8/8/8/8/8/K3K3 w - - 0 1\n"
                                       "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6;\r\n");
    const std::string output =
        captureOutput([&](std::FILE* out) { EXPECT_EQ(runCheckFenSuite(*engine, path.c_str(), out), 1); });
    EXPECT_EQ(output, "Check FEN suite : '" + path +
                          "'\n"
                          "Invalid FEN String : 'x '\n"
                          "Invalid FEN String : '4k3/8/8/8/8/8/8/K3K3 w - - 0 1 '\n"
                          "Checked 2 / 4 valid FEN string\n");
    EXPECT_EQ(engine->searchMode, ModeMoveTime);
    EXPECT_EQ(engine->moveTime, 10000000);
}

TEST_F(SuiteTest, CheckFenSuiteOnAnEmptyFile) {
    const std::string path = writeFile("empty.txt", "");
    const std::string output =
        captureOutput([&](std::FILE* out) { runCheckFenSuite(*engine, path.c_str(), out); });
    EXPECT_EQ(output, "Check FEN suite : '" + path + "'\nChecked 0 / 0 valid FEN string\n");
}

// For a missing file, both suites write nothing to their output and still return 1.
TEST_F(SuiteTest, MissingFileWritesNothingAndSucceeds) {
    const std::string path = ::testing::TempDir() + "no-such-suite.txt";
    EXPECT_EQ(captureOutput([&](std::FILE* out) { EXPECT_EQ(runCheckFenSuite(*engine, path.c_str(), out), 1); }),
              "");
    EXPECT_EQ(captureOutput([&](std::FILE* out) { EXPECT_EQ(runEvalSuite(*engine, path.c_str(), out), 1); }), "");
}

// strengthLimited is reset before the run. The empty line and the line ending in " z" get no
// output line; each accepted line is echoed with "  ; eval" and its value. The time and a positive
// speed follow.
TEST_F(SuiteTest, EvalSuiteWritesOneLinePerAcceptedFenAndTheSpeed) {
    strengthLimited = 0;
    const std::string path = writeFile("evalsuite.txt",
                                       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
                                       "\n"
                                       "4k3/8/8/8/8/8/8/4K3 z\n"
                                       "k7/8/2K5/8/8/8/8/7R b - - 0 1\n");
    const std::string output =
        captureOutput([&](std::FILE* out) { EXPECT_EQ(runEvalSuite(*engine, path.c_str(), out), 1); });
    const std::string lines =
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1  ; eval 5\n"
        "k7/8/2K5/8/8/8/8/7R b - - 0 1  ; eval -605\n";
    ASSERT_EQ(output.substr(0, lines.size()), lines) << output;
    int speed = -1;
    EXPECT_TRUE(isTimeAndSpeed(output.substr(lines.size()), speed)) << output;
    EXPECT_GT(speed, 0);
}

// With no positions evaluated, the time line must still appear and the speed must be 0.
TEST_F(SuiteTest, EvalSuiteOnAnEmptyFileReportsZeroSpeed) {
    const std::string path = writeFile("evalempty.txt", "");
    const std::string output = captureOutput([&](std::FILE* out) { runEvalSuite(*engine, path.c_str(), out); });
    int speed = -1;
    EXPECT_TRUE(isTimeAndSpeed(output, speed)) << output;
    EXPECT_EQ(speed, 0);
}

// The modes through the real program: standard output holds the report only.
std::string runVexlor(const std::string& mode, const std::string& file) {
    return runProcess(VEXLOR_EXE, {mode, file}, "", "", 60.0).output;
}

// The same report as the in-process run, this time from the real program. The evalsuite check
// stops at the first line and the time-and-speed form, because the speed varies.
TEST_F(SuiteTest, ModesEndToEnd) {
    const std::string fens = writeFile("e2e.txt",
                                       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
                                       "4k3/8/8/8/8/8/8/4K3 x - - 0 1\n");
    EXPECT_EQ(runVexlor("-checkfensuite", fens), "Check FEN suite : '" + fens +
                                                     "'\n"
                                                     "Invalid FEN String : '4k3/8/8/8/8/8/8/4K3 x - - 0 1 '\n"
                                                     "Checked 1 / 2 valid FEN string\n");
    const std::string eval = runVexlor("-evalsuite", fens);
    const std::string line = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1  ; eval 5\n";
    ASSERT_EQ(eval.substr(0, line.size()), line) << eval;
    int speed = -1;
    EXPECT_TRUE(isTimeAndSpeed(eval.substr(line.size()), speed)) << eval;
}

}  // namespace
