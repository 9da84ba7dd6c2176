// Syzygy tablebases through the protocols, on the engine binary: what the GUI
// is told when a path is set (UCI info string, XBoard telluser), the scores
// and tablebase hits in the UCI info lines and XBoard thinking lines, the
// path from vexlor.ini and XBoard's egtpath. A build without the library,
// or a checkout without tests/data/syzygy, skips them and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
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

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

bool isNumber(const std::string& word) {
    const std::size_t start = word.size() > 1 && word[0] == '-' ? 1 : 0;
    if (start == word.size()) return false;
    for (std::size_t i = start; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9') return false;
    return true;
}

// At least one move in coordinate text from `from` on.
bool areMoves(const std::vector<std::string>& w, std::size_t from) {
    if (from >= w.size()) return false;
    for (std::size_t i = from; i < w.size(); ++i)
        if (w[i].size() < 4 || w[i].size() > 5) return false;
    return true;
}

// The parts of "info depth D seldepth S score cp|mate X time T nodes N nps P
// [tbhits H] pv MOVES": the score ("cp 12") and the hits (-1 without the
// field); false when the line has another form.
bool readInfoLine(const std::string& line, std::string& score, long& hits) {
    const std::vector<std::string> w = words(line);
    if (w.size() < 16 || w[0] != "info" || w[1] != "depth" || !isNumber(w[2]) || w[3] != "seldepth" ||
        !isNumber(w[4]) || w[5] != "score" || (w[6] != "cp" && w[6] != "mate") || !isNumber(w[7]) ||
        w[8] != "time" || !isNumber(w[9]) || w[10] != "nodes" || !isNumber(w[11]) || w[12] != "nps" ||
        !isNumber(w[13]))
        return false;
    score = w[6] + " " + w[7];
    std::size_t pv = 14;
    hits = -1;
    if (w[14] == "tbhits") {
        if (!isNumber(w[15])) return false;
        hits = std::stol(w[15]);
        pv = 16;
    }
    return pv < w.size() && w[pv] == "pv" && areMoves(w, pv + 1);
}

// A thinking line: "depth score time nodes MOVES", or with the optional
// fields "depth score time nodes seldepth nps tbhits<TAB>MOVES" (hits then
// set, else -1); the score goes to `score`.
bool readThinkingLine(const std::string& line, std::string& score, long& hits) {
    const std::size_t tab = line.find('\t');
    const bool optional = tab != std::string::npos;
    const std::vector<std::string> w = words(line.substr(0, tab));
    const std::size_t numbers = optional ? 7 : 4;
    if (w.size() < numbers) return false;
    for (std::size_t i = 0; i < numbers; ++i)
        if (!isNumber(w[i])) return false;
    score = w[1];
    hits = optional ? std::stol(w[6]) : -1;
    return optional ? w.size() == 7 && areMoves(words(line.substr(tab + 1)), 0) : areMoves(w, 4);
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
    for (const Case& c : cases) {
        answerTo(session, std::string("setoption name ") + c.setting);
        const std::string line = lastInfo(session, c.fen, 3);
        std::string score;
        long hits = 0;
        ASSERT_TRUE(readInfoLine(line, score, hits)) << c.fen << "\n" << line;
        if (c.hits) {
            EXPECT_EQ(score, c.score) << c.fen;
            EXPECT_GT(hits, 0) << line;
        } else {
            EXPECT_NE(score, "cp " + win) << c.fen;
            EXPECT_EQ(hits, -1) << line;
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
            std::string score;
            long hits = 0;
            ASSERT_TRUE(readThinkingLine(line, score, hits)) << line;
            if (tables) {
                EXPECT_EQ(score, "0") << line;
                EXPECT_GT(hits, 0) << line;
            } else {
                EXPECT_EQ(hits, -1) << line;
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
