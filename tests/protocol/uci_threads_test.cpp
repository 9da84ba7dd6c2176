// The engine binary with several search threads, driven as a UCI GUI drives
// it: every kind of search answers once with a legal move of its position,
// commands during a search are answered, and quit ends it at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/uci_session.h"
#include "support/engine_run.h"

namespace {

int countStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    int count = 0;
    for (const std::string& line : lines) count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

TEST(UciThreads, EverySearchAnswersWithALegalMove) {
    struct Case {
        const char* options;
        const char* position;
        const char* go;
        const char* ender;  // sent once "info depth 4" is out; nullptr: the search ends itself
    };
    const Case cases[] = {
        {"", "position startpos moves e2e4 e7e5", "go depth 9", nullptr},
        {"", "position startpos", "go infinite", "stop"},
        {"", "position startpos moves d2d4", "go ponder wtime 5000 btime 5000", "ponderhit"},
        {"", "position startpos moves d2d4", "go ponder wtime 5000 btime 5000", "stop"},
        {"", "position startpos moves g1f3 d7d5", "go nodes 30000", nullptr},
        {"", "position startpos moves e2e4", "go wtime 3000 btime 3000 winc 100 binc 100", nullptr},
        {"setoption name UCI_Chess960 value true",
         "position fen bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1 moves g2g3 g7g6", "go depth 7",
         nullptr},
        {"setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1400", "position startpos",
         "go movetime 300", nullptr},
    };
    for (int threads : {2, 4}) {
        for (const Case& c : cases) {
            UciGame gui;
            ASSERT_TRUE(gui.ready);
            gui.session.send("setoption name Threads value " + std::to_string(threads));
            if (*c.options) gui.session.send(c.options);
            gui.session.send(c.position);
            std::string best;
            if (c.ender == nullptr) {
                best = gui.search(c.go);
            } else {
                gui.session.send(c.go);
                ASSERT_TRUE(gui.session.waitFor("info depth 4 ")) << c.go;
                // A command that must not wait for the search is answered during it.
                gui.session.send("isready");
                ASSERT_TRUE(gui.session.waitFor("readyok")) << c.go;
                best = gui.search(c.ender);
            }
            EXPECT_TRUE(gui.isLegalAfter(c.position, bestMoveOf(best))) << threads << " " << c.go << ": " << best;
        }
    }
}

TEST(UciThreads, MultiPvAndQuitDuringASearch) {
    UciGame gui;
    ASSERT_TRUE(gui.ready);
    gui.session.send("setoption name Threads value 3");
    gui.session.send("setoption name MultiPV value 3");
    gui.session.send("position startpos");
    std::vector<std::string> info;
    EXPECT_NE(gui.search("go depth 7", &info), "(no bestmove)");
    EXPECT_EQ(countStartingWith(info, "info multipv 3 depth 7 "), 1);

    // The number of threads changes between searches, then quit cuts one off.
    gui.session.send("setoption name Threads value 2");
    gui.session.send("go infinite");
    ASSERT_TRUE(gui.session.waitFor("info multipv 1 depth 5 "));
    gui.session.send("quit");
    std::vector<std::string> rest;
    EXPECT_EQ(gui.session.finish(&rest, 10.0), 1);  // the orderly exit
    EXPECT_EQ(countStartingWith(rest, "bestmove"), 0);
}

}  // namespace
