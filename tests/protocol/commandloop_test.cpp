// The command loop and protocol selection, driven through the real binary:
// banner, the first command choosing UCI or XBoard, quit, unknown first
// commands, and the end of standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/uci_session.h"
#include "support/engine_run.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CommandLoop, QuitEndsInOrderAfterTheBanner) {
    EngineRun engine;
    engine.run({}, "quit\n", FullTextLogIni);
    ASSERT_TRUE(engine.result.started);
    EXPECT_FALSE(engine.result.timedOut);
    EXPECT_EQ(engine.result.exitStatus, 1);
    EXPECT_EQ(engine.result.output, expectedBanner());
    const std::string log = engine.textLog();
    EXPECT_TRUE(contains(log, "GUI        >> Vexlor 1.9.1")) << log;
    EXPECT_TRUE(contains(log, "GUI        << quit\n")) << log;
    EXPECT_TRUE(contains(log, "INFO       End.\n")) << log;
}

TEST(CommandLoop, EndOfInputEndsLikeQuit) {
    for (const char* input : {"", "setvalue Hash 16\n", "setvalue x"}) {
        EngineRun engine;
        engine.run({}, input, FullTextLogIni);
        EXPECT_FALSE(engine.result.timedOut) << "input: " << input;
        EXPECT_EQ(engine.result.exitStatus, 1) << "input: " << input;
        EXPECT_EQ(engine.result.output, expectedBanner());
        EXPECT_TRUE(contains(engine.textLog(), "INFO       End.\n")) << "input: " << input;
    }
}

TEST(CommandLoop, UnknownFirstCommandEndsTheRunWithAnError) {
    struct Case {
        const char* input;
        const char* logged;
    };
    const Case cases[] = {
        {"hello\nuci\n", "ERROR      unknown protocol 'hello'\n"},
        {"UCI\n", "ERROR      unknown protocol 'UCI'\n"},            // case-sensitive
        {"uci \n", "ERROR      unknown protocol 'uci '\n"},          // whole line
        {"setvalue\n", "ERROR      unknown protocol 'setvalue'\n"},  // needs the blank
    };
    for (const Case& c : cases) {
        EngineRun engine;
        engine.run({}, c.input, FullTextLogIni);
        EXPECT_FALSE(engine.result.timedOut);
        EXPECT_EQ(engine.result.exitStatus, 1);
        EXPECT_EQ(engine.result.output, expectedBanner()) << "nothing but the banner for " << c.input;
        const std::string log = engine.textLog();
        EXPECT_TRUE(contains(log, c.logged)) << log;
        EXPECT_FALSE(contains(log, "using protocol")) << log;
    }
}

TEST(CommandLoop, EmptyLinesAndSetvalueDoNotChooseAProtocol) {
    EngineRun engine;
    engine.run({}, "\nsetvalue Hash 64\n\nquit\n", FullTextLogIni);
    EXPECT_EQ(engine.result.exitStatus, 1);
    EXPECT_EQ(engine.result.output, expectedBanner());
    const std::string log = engine.textLog();
    EXPECT_TRUE(contains(log, "GUI        << \n")) << log;  // empty lines are logged, not handled
    EXPECT_TRUE(contains(log, "GUI        << setvalue Hash 64\n")) << log;
    EXPECT_FALSE(contains(log, "ERROR      ")) << log;
}

TEST(CommandLoop, UciFirstLineSelectsUci) {
    EngineRun engine;
    engine.run({}, "uci\nisready\nquit\n", FullTextLogIni);
    EXPECT_FALSE(engine.result.timedOut);
    EXPECT_EQ(engine.result.exitStatus, 1);
    const std::string& out = engine.result.output;
    ASSERT_EQ(out.compare(0, expectedBanner().size(), expectedBanner()), 0) << out;
    EXPECT_TRUE(contains(out, "uciok\n")) << out;
    EXPECT_TRUE(contains(out, "readyok\n")) << out;
    const std::string log = engine.textLog();
    const size_t received = log.find("GUI        << uci\n");
    const size_t chosen = log.find("INFO       using protocol UCI\n");
    ASSERT_NE(received, std::string::npos) << log;
    ASSERT_NE(chosen, std::string::npos) << log;
    EXPECT_LT(received, chosen);
}

TEST(CommandLoop, XboardFirstLineSelectsXboard) {
    EngineRun engine;
    engine.run({}, "xboard\nquit\n", FullTextLogIni);
    EXPECT_FALSE(engine.result.timedOut);
    EXPECT_EQ(engine.result.exitStatus, 1);
    const std::string& out = engine.result.output;
    EXPECT_EQ(out.compare(0, expectedBanner().size(), expectedBanner()), 0) << out;
    const std::string log = engine.textLog();
    EXPECT_TRUE(contains(log, "GUI        << xboard\n")) << log;
    EXPECT_TRUE(contains(log, "INFO       using protocol XBoard\n")) << log;
}

TEST(CommandLoop, ProtocolIsChosenOnlyOnce) {
    EngineRun engine;
    // After UCI is chosen, "xboard" is just an unknown UCI command.
    engine.run({}, "uci\nxboard\nquit\n", FullTextLogIni);
    EXPECT_EQ(engine.result.exitStatus, 1);
    EXPECT_FALSE(contains(engine.textLog(), "using protocol XBoard"));
}

// A line past the input limit is read to its end and dropped whole (a piece
// of it must never act as a command); the line after it is read as usual.
TEST(CommandLoop, OverlongLineIsDroppedWhole) {
    EngineRun engine;
    const std::string overlong = "setvalue " + std::string(1u << 20, 'v') + "quit";
    engine.run({}, overlong + "\nquit\n", FullTextLogIni);
    EXPECT_EQ(engine.result.exitStatus, 1);
    EXPECT_EQ(engine.result.output, expectedBanner());
    const std::string log = engine.textLog();
    EXPECT_TRUE(contains(log, "input line longer than 1048575 characters ignored")) << log.substr(0, 2000);
    EXPECT_TRUE(contains(log, "GUI        << quit\n")) << log.substr(0, 2000);
    EXPECT_FALSE(contains(log, "unknown protocol")) << log.substr(0, 2000);
}

TEST(CommandLoop, EndOfInputStopsARunningSearch) {
    // An analysis search only ends on a command; the end of input acts as one.
    for (const char* input : {"uci\nposition startpos\ngo infinite\n", "xboard\nprotover 2\nanalyze\n"}) {
        EngineRun engine;
        engine.run({}, input, nullptr, 30.0);
        EXPECT_FALSE(engine.result.timedOut) << input;
        EXPECT_EQ(engine.result.exitStatus, 1) << input;
    }
}

// A GUI's lines written through the pipe while an analysis runs are read
// by the reader thread and answered by the search at once: a burst of
// isready in one write, then stop. The end of the input during the next
// analysis ends the program promptly and in order.
TEST(CommandLoop, LinesDuringASearchAreAnsweredAndTheEndOfInputEndsIt) {
    UciGame gui;
    ASSERT_TRUE(gui.ready);
    gui.session.send("position startpos");
    gui.session.send("go infinite");
    ASSERT_TRUE(gui.session.waitFor("info depth 2 "));
    std::string burst;
    for (int i = 0; i < 50; ++i) burst += "isready\n";
    gui.session.sendRaw(burst);
    for (int i = 0; i < 50; ++i) {
        std::string line;
        std::vector<std::string> skipped;
        ASSERT_TRUE(gui.session.waitFor("readyok", &line, &skipped, 10.0)) << "readyok " << i;
        for (const std::string& other : skipped) ASSERT_NE(other.compare(0, 8, "bestmove"), 0) << other;
    }
    EXPECT_NE(gui.search("stop", nullptr, 10.0), "(no bestmove)");

    gui.session.send("go infinite");
    ASSERT_TRUE(gui.session.waitFor("info depth 2 "));
    EXPECT_EQ(gui.session.finish(nullptr, 5.0), 1);
}

}  // namespace
