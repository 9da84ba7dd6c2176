// Syzygy tablebases through the protocols, on the engine binary: what the GUI
// is told when a path is set (UCI info string, XBoard telluser), the scores
// and tablebase hits in the UCI info lines and XBoard thinking lines, the
// path from vexlor.ini and XBoard's egtpath. A build without the library,
// or a checkout without tests/data/syzygy, skips them and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "protocol/uci_session.h"
#include "search/score.h"
#include "search/tablebase.h"
#include "support/tempdir.h"
#include "xboard_session.h"

namespace {

const std::string TableFolder = std::string(VEXLOR_TEST_DATA) + "/syzygy";
const std::string FoundText = "Syzygy tablebases: 5 tables (4 with DTZ), up to 4 pieces";

// Why the tests of this file cannot run here, or "" when they can.
std::string reasonToSkip() {
    if (!tablebasesBuiltIn()) return "built without Syzygy tablebases (libfathom-dev)";
    if (!std::filesystem::is_directory(TableFolder)) return "no test tables in " + TableFolder;
    return "";
}

// The lines a command brings before the answer to "isready".
std::vector<std::string> answerTo(UciSession& session, const std::string& command) {
    session.send(command);
    session.send("isready");
    std::vector<std::string> lines;
    EXPECT_TRUE(session.waitFor("readyok", nullptr, &lines)) << command;
    return lines;
}

// The last info line with a score of a search to the depth.
std::string lastInfo(UciSession& session, const std::string& fen, int depth) {
    session.send("position fen " + fen);
    session.send("go depth " + std::to_string(depth));
    std::vector<std::string> lines;
    EXPECT_TRUE(session.waitFor("bestmove", nullptr, &lines)) << fen;
    std::string last;
    for (const std::string& line : lines)
        if (line.find(" score ") != std::string::npos) last = line;
    return last;
}

}  // namespace

// Every path the GUI sets is answered with what was found; clearing a path
// that loaded nothing says nothing, as a session without tables always was.
TEST(SyzygyUci, SettingThePathTellsWhatWasFound) {
    const std::string skip = reasonToSkip();
    if (!skip.empty()) GTEST_SKIP() << skip;
    TempWorkDir empty;
    UciSession session;
    ASSERT_TRUE(session.started());
    session.send("uci");
    ASSERT_TRUE(session.waitFor("uciok"));
    const std::string sep(1, TablebasePathSeparator);
    struct Case {
        std::string path;
        std::vector<std::string> answer;
    };
    const Case cases[] = {
        {"<empty>", {}},
        {TableFolder, {"info string " + FoundText}},
        {"<empty>", {"info string Syzygy tablebases: none (no path)"}},
        {"/no/such/folder",
         {"info string Syzygy path: folder /no/such/folder not found",
          "info string Syzygy tablebases: none found in /no/such/folder"}},
        {empty.path(), {"info string Syzygy tablebases: none found in " + empty.path()}},
        {"/no/such/folder" + sep + TableFolder,
         {"info string Syzygy path: folder /no/such/folder not found", "info string " + FoundText}},
        {TableFolder, {"info string " + FoundText}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answerTo(session, "setoption name SyzygyPath value " + c.path), c.answer) << c.path;
}

// The info lines of a root in the tables: its value from the tables (a win
// in the tablebase band as centipawns, a cursed win +1 and a blessed loss -1
// with the fifty-move rule counted), and "tbhits N" between nps and pv while
// tables are loaded, absent without them.
TEST(SyzygyUci, InfoLinesShowTheTablesValueAndHits) {
    const std::string skip = reasonToSkip();
    if (!skip.empty()) GTEST_SKIP() << skip;
    UciSession session;
    ASSERT_TRUE(session.started());
    session.send("uci");
    ASSERT_TRUE(session.waitFor("uciok"));
    const std::string win = std::to_string(TablebaseWinScore);
    struct Case {
        const char* setting;  // a setoption line sent before the search
        const char* fen;
        std::string score;
        bool hits;
    };
    const Case cases[] = {
        {"SyzygyPath value <empty>", "8/8/2R1K3/7k/7b/8/8/8 w - - 0 1", "", false},
        {"SyzygyPath value " VEXLOR_TEST_DATA "/syzygy", "8/8/2R1K3/7k/7b/8/8/8 w - - 0 1", "cp " + win, true},
        {"Syzygy50MoveRule value true", "7k/8/8/8/3R4/8/8/K7 w - - 90 1", "cp 1", true},
        {"Syzygy50MoveRule value true", "7k/8/8/8/3R4/8/8/K7 b - - 90 1", "cp -1", true},
        {"Syzygy50MoveRule value false", "7k/8/8/8/3R4/8/8/K7 w - - 90 1", "cp " + win, true},
        {"Syzygy50MoveRule value false", "7k/8/8/8/3R4/8/8/K7 b - - 90 1", "cp -" + win, true},
        {"Syzygy50MoveRule value true", "8/8/7K/8/7k/1R6/8/b7 b - - 0 1", "cp 0", true},
    };
    const std::regex withHits(
        "info depth \\d+ seldepth \\d+ score (cp -?\\d+) time \\d+ nodes \\d+ nps \\d+ "
        "tbhits [1-9]\\d* pv [a-h1-8]+( [a-h1-8qrbn]+)*");
    const std::regex withoutHits(
        "info depth \\d+ seldepth \\d+ score (cp -?\\d+|mate -?\\d+) time \\d+ nodes \\d+ nps \\d+ pv .*");
    for (const Case& c : cases) {
        answerTo(session, std::string("setoption name ") + c.setting);
        const std::string line = lastInfo(session, c.fen, 3);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, c.hits ? withHits : withoutHits)) << c.fen << "\n" << line;
        if (c.hits) {
            EXPECT_EQ(match[1].str(), c.score) << c.fen;
        } else {
            EXPECT_NE(match[1].str(), "cp " + win) << c.fen;
        }
    }
}

// A path in vexlor.ini is advertised as the default and loaded when the
// protocol starts, before uciok.
TEST(SyzygyUci, ThePathFromTheIniIsLoadedAtTheStart) {
    const std::string skip = reasonToSkip();
    if (!skip.empty()) GTEST_SKIP() << skip;
    const std::string ini = "[Engine]\nSyzygyPath=" + TableFolder + "\nSyzygyProbeLimit=3\n";
    UciSession session(ini.c_str());
    ASSERT_TRUE(session.started());
    session.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(session.waitFor("uciok", nullptr, &lines));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "option name SyzygyPath type string default " + TableFolder),
              lines.end());
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "option name SyzygyProbeLimit type spin default 3 min 0 max 7"),
        lines.end());
    EXPECT_EQ(lines.back(), "info string " + FoundText);
    // Three pieces at most: the four-piece root is searched without the tables.
    const std::string line = lastInfo(session, "8/8/2R1K3/7k/7b/8/8/8 w - - 0 1", 1);
    EXPECT_EQ(line.find("score cp " + std::to_string(TablebaseWinScore)), std::string::npos) << line;
    EXPECT_NE(line.find(" tbhits 0 pv "), std::string::npos) << line;
}

// XBoard: the egt feature, egtpath answered with telluser, and thinking
// lines with the optional fields "seldepth nps tbhits" and a tab before the
// line once tables are loaded; before, the plain form.
TEST(SyzygyXboard, EgtpathLoadsTheTablesAndThinkingShowsTheHits) {
    const std::string skip = reasonToSkip();
    if (!skip.empty()) GTEST_SKIP() << skip;
    XboardSession session;
    ASSERT_TRUE(session.started());
    session.sendAll({"xboard", "protover 2"});
    const std::vector<std::string> features = session.readUntil("feature done=1", 10.0);
    EXPECT_NE(std::find(features.begin(), features.end(), "feature egt=\"syzygy\""), features.end());

    const std::regex plain("\\d+ -?\\d+ \\d+ \\d+ [a-h1-8]+( [a-h1-8qrbn]+)*");
    const std::regex withHits("\\d+ (-?\\d+) \\d+ \\d+ \\d+ \\d+ [1-9]\\d*\t[a-h1-8]+( [a-h1-8qrbn]+)*");
    for (bool tables : {false, true}) {
        if (tables) {
            session.send("egtpath syzygy " + TableFolder);
            const std::vector<std::string> answer = session.sync();
            EXPECT_EQ(answer, std::vector<std::string>{"telluser " + FoundText});
        }
        session.sendAll({"new", "force", "post", "setboard 8/8/7K/8/7k/1R6/8/b7 b - - 0 1", "sd 3", "go"});
        bool found = false;
        const std::vector<std::string> lines = session.readUntil("move ", 20.0, &found);
        ASSERT_TRUE(found);
        int thinking = 0;
        for (const std::string& line : lines) {
            if (line.compare(0, 5, "move ") == 0 || line.compare(0, 5, "feature") == 0) continue;
            std::smatch match;
            if (tables) {
                ASSERT_TRUE(std::regex_match(line, match, withHits)) << line;
                EXPECT_EQ(match[1].str(), "0") << line;
            } else {
                EXPECT_TRUE(std::regex_match(line, plain)) << line;
            }
            ++thinking;
        }
        EXPECT_GT(thinking, 0);
        if (tables) {
            const std::string move = lines.back().substr(5);
            EXPECT_TRUE(move == "h4g4" || move == "a1e5" || move == "a1f6" || move == "a1h8") << move;
        }
    }
    EXPECT_EQ(session.quit(), 1);
}
