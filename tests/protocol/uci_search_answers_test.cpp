// What a UCI GUI gets back from the real engine binary when searches follow
// each other, end early or are cut off: every search is answered once, with
// a move of the position it searched, or not at all when the GUI quit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/uci_session.h"
#include "support/engine_run.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The move the last "info ... pv" line put first.
std::string lastPvMove(const std::vector<std::string>& lines) {
    std::string move;
    for (const std::string& line : lines) {
        const size_t pv = line.find(" pv ");
        if (startsWith(line, "info ") && pv != std::string::npos)
            move = line.substr(pv + 4, line.find(' ', pv + 4) - pv - 4);
    }
    return move;
}

// A node-limited search after a larger one starts counting from zero: it
// searches (reports) and plays what it found.
TEST(UciSearchAnswers, NodeLimitCountsFromZeroEverySearch) {
    UciGame gui;
    ASSERT_TRUE(gui.ready);
    gui.session.send("position startpos");
    ASSERT_NE(gui.search("go nodes 50000"), "(no bestmove)");
    gui.session.send("position startpos moves e2e4 e7e5");
    std::vector<std::string> info;
    const std::string best = gui.search("go nodes 5000", &info);
    const std::string pvMove = lastPvMove(info);
    ASSERT_FALSE(pvMove.empty()) << "no info line before " << best;
    EXPECT_EQ(bestMoveOf(best), pvMove);
}

// A search stopped early names a legal move of the position it searched;
// a search cut off by quit or by the end of input names none.
TEST(UciSearchAnswers, StoppedSearchNamesAMoveOfItsOwnPosition) {
    struct Case {
        const char* options;
        const char* position;
        const char* go;
        const char* ender;  // nullptr: standard input is closed
        bool answered;
    };
    const Case cases[] = {
        {"", "position startpos moves e2e4 e7e5", "go depth 30", "stop", true},
        {"", "position startpos moves e2e4 e7e5", "go depth 30", "quit", false},
        {"", "position startpos moves e2e4 e7e5", "go depth 30", nullptr, false},
        {"", "position startpos moves e2e4 e7e5", "go infinite", "quit", false},
        {"setoption name Ponder value true", "position startpos moves e2e4 e7e5",
         "go ponder wtime 9000 btime 9000", "stop", true},
        {"setoption name Ponder value true", "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
         "go ponder wtime 9000 btime 9000", "stop", true},
        {"", "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "go ponder", "stop", true},
    };
    for (const Case& c : cases) {
        UciGame gui;
        ASSERT_TRUE(gui.ready);
        if (*c.options) gui.session.send(c.options);
        gui.session.send(c.position);
        gui.session.send(c.go);
        ASSERT_TRUE(gui.session.waitFor("info depth 4 ")) << c.go;
        std::vector<std::string> rest;
        if (c.ender == nullptr) {
            gui.session.finish(&rest);
        } else if (!c.answered) {
            gui.session.send(c.ender);
            gui.session.finish(&rest);
        } else {
            const std::string best = gui.search(c.ender);
            EXPECT_TRUE(gui.isLegalAfter(c.position, bestMoveOf(best))) << c.go << ": " << best;
            continue;
        }
        for (const std::string& line : rest) EXPECT_FALSE(startsWith(line, "bestmove")) << c.go << ": " << line;
    }
}

// Searches that the GUI ends with stop, or that end themselves, answer:
// no earlier mode stays in force, a bare go runs until stop, go mate ends
// on the mate, go searchmoves plays one of the moves named.
TEST(UciSearchAnswers, EveryGoIsAnswered) {
    const char* const MateInTwo = "position fen 8/1p3Qb1/p5pk/P1p1p1p1/1P2P1P1/2P1N2n/5P1P/4qB1K w - - 1 40";
    UciGame gui;
    ASSERT_TRUE(gui.ready);
    gui.session.send("position startpos");
    gui.session.send("go");
    ASSERT_TRUE(gui.session.waitFor("info depth 3 "));
    EXPECT_NE(gui.search("stop"), "(no bestmove)");

    gui.session.send("go infinite");
    ASSERT_TRUE(gui.session.waitFor("info depth 3 "));
    EXPECT_NE(gui.search("stop"), "(no bestmove)");

    gui.session.send(MateInTwo);
    std::vector<std::string> info;
    EXPECT_NE(gui.search("go mate 2", &info, 20.0), "(no bestmove)");
    ASSERT_FALSE(info.empty());
    EXPECT_TRUE(contains(info.back(), " score mate 2 ")) << info.back();

    gui.session.send("position startpos");
    EXPECT_EQ(gui.search("go searchmoves a2a3 depth 4"), "bestmove a2a3");
    gui.session.send("position startpos");
    const std::string twoMoves = gui.search("go searchmoves h2h3 g2g3 depth 4");
    EXPECT_TRUE(twoMoves == "bestmove h2h3" || twoMoves == "bestmove g2g3") << twoMoves;
    gui.session.send("position startpos");
    EXPECT_NE(gui.search("go depth 5"), "bestmove a2a3");
}

// A go ponder is a ponder search even with the Ponder option off: the move
// waits for ponderhit.
TEST(UciSearchAnswers, PonderSearchWaitsForPonderhitWithoutTheOption) {
    UciGame gui;
    ASSERT_TRUE(gui.ready);
    gui.session.send("position startpos moves e2e4");
    gui.session.send("go ponder depth 3");
    std::string line;
    EXPECT_FALSE(gui.session.waitFor("bestmove", &line, nullptr, 1.0)) << line;
    EXPECT_NE(gui.search("ponderhit"), "(no bestmove)");
}

// Lines ended by CR LF (Windows GUIs) are read as the same commands.
TEST(UciSearchAnswers, CarriageReturnsAreIgnored) {
    UciSession session;
    session.sendRaw("uci\r\nisready\r\nposition startpos moves e2e4\r\ngo depth 3\r\n");
    EXPECT_TRUE(session.waitFor("uciok"));
    EXPECT_TRUE(session.waitFor("readyok"));
    std::string best;
    ASSERT_TRUE(session.waitFor("bestmove", &best));
    session.send("position startpos moves e2e4 " + best.substr(9, 4));
    session.send("printFEN");
    std::string fen;
    ASSERT_TRUE(session.readLine(fen));
    EXPECT_TRUE(contains(fen, " w KQkq ")) << fen;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A hash size that memory cannot hold is halved until it fits, and logged;
// the engine still plays with a table. The address space is limited in the
// child so that the large request fails on any machine.
TEST(UciSearchAnswers, UnavailableHashFallsBackToASmallerTable) {
#ifdef _WIN32
    GTEST_SKIP() << "the address space is limited with a POSIX shell's ulimit -v, which Windows lacks";
#endif
    EngineRun run;
    run.dir.writeFile("vexlor.ini", "[Engine]\nHash=16384\nLogLevel=127\nLogFormat=0\n");
    const std::string command = std::string("ulimit -v 1500000; exec ") + VEXLOR_EXE;
    run.result =
        runProcess("/bin/sh", {"-c", command}, "uci\nposition startpos\ngo depth 4\nquit\n", run.dir.path());
    EXPECT_TRUE(contains(run.result.output, "bestmove ")) << run.result.output;
    const std::string log = run.textLog();
    EXPECT_TRUE(contains(log, "hash table of 16384 MB not available, using ")) << log;
    EXPECT_FALSE(contains(log, "using 0 MB")) << log;
}
#endif

}  // namespace
