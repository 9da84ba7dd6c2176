// Syzygy tablebases in the search: loading path lists, the root moves ranked
// from the DTZ tables (or the WDL tables alone), the scores reported for a
// root in the tables, the probes inside the tree and the helper threads.
//
// The tables are the few small ones in tests/data/syzygy (KRvKB, KRvK, KBvK,
// KPvK with DTZ files, KRPvK without). A build without the library, or a
// checkout without that folder, skips these tests and says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "search/tablebase.h"
#include "search_fixture.h"
#include "support/casename.h"
#include "support/tempdir.h"

namespace {

const std::string TableFolder = std::string(VEXLOR_TEST_DATA) + "/syzygy";

// Loads the test tables for one test and frees them after it (the library's
// tables belong to the whole process).
class Tablebases : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tablebasesBuiltIn()) GTEST_SKIP() << "built without Syzygy tablebases (libfathom-dev)";
        if (!std::filesystem::is_directory(TableFolder)) GTEST_SKIP() << "no test tables in " << TableFolder;
        load(TableFolder);
        engine->attachOutput(&output);
    }
    void TearDown() override { loadTablebases(""); }

    void load(const std::string& path) {
        loaded = loadTablebases(path.c_str());
        ASSERT_GT(loaded.largest, 0) << path;
    }

    // The root moves the last search kept, as coordinate text.
    std::set<std::string> keptRootMoves() const {
        std::set<std::string> kept;
        for (int k = 0; k < engine->rootMoveCount; ++k)
            kept.insert(moveText(engine->pickers[MaxPly].moves.moves[k].move));
        return kept;
    }

    int lastScore() const { return output.lines.empty() ? -InfiniteScore : output.lines.back().score; }

    TablebaseLoad loaded;
    RecordingOutput output;
    std::unique_ptr<Engine> engine = makeEngine(8);
};

// A folder that holds copies of the test tables' WDL files only.
struct WdlOnlyFolder {
    TempWorkDir dir;
    WdlOnlyFolder() {
        for (const auto& file : std::filesystem::directory_iterator(TableFolder))
            if (file.path().extension() == ".rtbw")
                std::filesystem::copy_file(file.path(), dir.path() + "/" + file.path().filename().string());
    }
};

}  // namespace

// The band of tablebase wins lies beyond every evaluation: even the most
// material a legal position can hold (nine queens and every other piece
// against a bare king, about 11700) stays thousands below TablebaseWinBound.
TEST(TablebaseScores, TheEvaluationStaysBelowTheBand) {
    std::unique_ptr<Engine> engine = makeEngine(1);
    for (const char* fen :
         {"QQQQQQQQ/QRRBBNN1/8/8/8/K6k/8/8 w - - 0 1", "QQQQQQQQ/QRRBBNN1/8/8/8/K6k/8/8 b - - 0 1",
          "k6K/8/8/8/8/8/qrrbbnn1/qqqqqqqq b - - 0 1"}) {
        setFen(*engine, fen);
        const int score = engine->evaluator.evaluate(engine->board);
        EXPECT_LT(score < 0 ? -score : score, TablebaseWinBound - 5000) << fen;
    }
}

// What a load finds in good, missing and empty folders and in lists of them;
// a load that finds nothing leaves no table behind, whatever came before.
TEST_F(Tablebases, LoadingCountsTablesAndNamesMissingFolders) {
    TempWorkDir empty;
    const std::string sep(1, TablebasePathSeparator);
    struct Case {
        std::string path;
        int wdl, dtz, largest, missing;
    };
    const Case cases[] = {
        {TableFolder, 5, 4, 4, 0},
        {"/no/such/folder", 0, 0, 0, 1},
        {empty.path(), 0, 0, 0, 0},
        {"/no/such/folder" + sep + TableFolder + sep + "/nor/this", 5, 4, 4, 2},
        {empty.path() + sep + TableFolder, 5, 4, 4, 0},
        {"<empty>", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        load(TableFolder);
        const TablebaseLoad result = loadTablebases(c.path.c_str());
        EXPECT_EQ(result.wdlTables, c.wdl) << c.path;
        EXPECT_EQ(result.dtzTables, c.dtz) << c.path;
        EXPECT_EQ(result.largest, c.largest) << c.path;
        EXPECT_EQ(tablebaseLargest(), c.largest) << c.path;
        EXPECT_EQ(result.missingFolders, c.missing) << c.path;
        if (c.missing > 0) {
            EXPECT_EQ(std::string(result.firstMissing), "/no/such/folder") << c.path;
        }
        // KRvK with white to move is a win exactly when tables are loaded.
        setFen(*engine, "7k/8/8/8/3R4/8/8/K7 w - - 0 1");
        EXPECT_EQ(probeWdl(engine->board), c.largest > 0 ? TbOutcome::Win : TbOutcome::Failed) << c.path;
    }
}

namespace {

struct RootCase {
    const char* name;
    const char* fen;
    bool fiftyMoveRule;
    std::set<std::string> kept;  // the moves the ranking may keep (all of them must keep the value)
    int score;                   // reported at depth 1
};

void PrintTo(const RootCase& c, std::ostream* out) { *out << c.name; }

class RootRanking : public Tablebases, public ::testing::WithParamInterface<RootCase> {};

}  // namespace

// Depth 1 plays a move that keeps the root's value, checked against fathom:
// the search alone plays e6d5, h6g5 and a1d4 in the first three.
TEST_P(RootRanking, KeepsTheValueAtDepthOne) {
    const RootCase& c = GetParam();
    engine->setTablebaseFiftyMoveRule(c.fiftyMoveRule);
    setFen(*engine, c.fen);
    searchDepth(*engine, 1);
    EXPECT_TRUE(c.kept.count(moveText(engine->lastMove))) << moveText(engine->lastMove);
    for (const std::string& move : keptRootMoves()) EXPECT_TRUE(c.kept.count(move)) << move;
    EXPECT_EQ(lastScore(), c.score);
    EXPECT_EQ(engine->rootTbRanked, 1);
    EXPECT_GE(engine->searchedTbHits(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Tablebases, RootRanking,
    ::testing::Values(
        // Only Kf5 wins (KRvKB); only Rb4 wins.
        RootCase{"OnlyKingMoveWins", "8/8/2R1K3/7k/7b/8/8/8 w - - 0 1", true, {"e6f5"}, TablebaseWinScore},
        RootCase{"OnlyRookMoveWins", "1k6/8/7K/1b6/3R4/8/8/8 w - - 0 1", true, {"d4b4"}, TablebaseWinScore},
        // Drawn: four moves hold, four lose.
        RootCase{
            "SomeMovesHoldTheDraw", "8/8/7K/8/7k/1R6/8/b7 b - - 0 1", true, {"h4g4", "a1e5", "a1f6", "a1h8"}, 0},
        // A lost root: every move loses, the longest resistance is kept.
        RootCase{"Lost", "7k/8/8/8/3R4/8/8/K7 b - - 0 1", true, {"h8g7", "h8g8", "h8h7"}, -TablebaseWinScore},
        // Ninety plies without a capture or pawn move: KRvK takes 23 more,
        // so the fifty-move rule turns the win into a draw (a cursed win)
        // and the loss into one (a blessed loss), unless it is not counted.
        RootCase{"CursedWin",
                 "7k/8/8/8/3R4/8/8/K7 w - - 90 1",
                 true,
                 {"a1a2", "a1b1", "a1b2", "d4d1", "d4d2", "d4d3", "d4a4", "d4b4", "d4c4", "d4e4", "d4f4", "d4g4",
                  "d4h4", "d4d5", "d4d6", "d4d7", "d4d8"},
                 1},
        RootCase{"CursedWinWithoutTheRule",
                 "7k/8/8/8/3R4/8/8/K7 w - - 90 1",
                 false,
                 {"a1a2", "a1b1", "a1b2", "d4d1", "d4d2", "d4d3", "d4a4", "d4b4", "d4c4", "d4e4", "d4f4", "d4g4",
                  "d4h4", "d4d5", "d4d6", "d4d7", "d4d8"},
                 TablebaseWinScore},
        RootCase{"BlessedLoss", "7k/8/8/8/3R4/8/8/K7 b - - 90 1", true, {"h8g7", "h8g8", "h8h7"}, -1},
        RootCase{"BlessedLossWithoutTheRule",
                 "7k/8/8/8/3R4/8/8/K7 b - - 90 1",
                 false,
                 {"h8g7", "h8g8", "h8h7"},
                 -TablebaseWinScore}),
    [](const ::testing::TestParamInfo<RootCase>& info) { return caseName(info.param.name); });

// The ranked wins make progress: every move kept is one of the fastest to
// the next capture or pawn move, so the win is never given away to the
// fifty-move rule. In KRvK nothing zeroes the counter: the kept moves are
// exactly those that mate soonest (23 plies from here, checked with fathom).
TEST_F(Tablebases, WinsAreRankedByDistanceToZeroing) {
    setFen(*engine, "7k/8/8/8/3R4/8/8/K7 w - - 0 1");
    TbMoveValue values[MaxMoves];
    MoveList list;
    const int count = generateLegalMoves(engine->board, list.moves, false);
    ASSERT_TRUE(probeRoot(engine->board, list.moves, count, values));
    int fastest = 1000;
    for (int k = 0; k < count; ++k) {
        EXPECT_EQ(values[k].outcome, TbOutcome::Win);
        if (values[k].dtz < fastest) fastest = values[k].dtz;
    }
    EXPECT_EQ(fastest, 23);
    searchDepth(*engine, 3);
    ASSERT_GT(engine->rootMoveCount, 0);
    for (int k = 0; k < count; ++k) {
        const bool kept = keptRootMoves().count(moveText(list.moves[k].move)) > 0;
        EXPECT_EQ(kept, values[k].dtz == fastest) << moveText(list.moves[k].move) << " dtz " << values[k].dtz;
    }
}

// "go searchmoves" and MultiPV work on the moves the ranking keeps.
TEST_F(Tablebases, SearchMovesAndMultiPvKeepWorking) {
    const char* drawn = "8/8/7K/8/7k/1R6/8/b7 b - - 0 1";
    const std::set<std::string> holding = {"h4g4", "a1e5", "a1f6", "a1h8"};

    // Eight lines asked for, four moves hold the draw: four lines, all drawn.
    setFen(*engine, drawn);
    engine->setMultiPv(8);
    searchDepth(*engine, 3);
    std::set<std::string> shown;
    for (const RecordedLine& line : output.lines) {
        if (line.depth != 3) continue;
        ASSERT_FALSE(line.line.empty());
        shown.insert(moveText(line.line[0]));
        EXPECT_EQ(line.score, 0);
    }
    EXPECT_EQ(shown, holding);
    engine->setMultiPv(1);

    // Among the moves asked for, the drawing one; among losing ones, a loss.
    struct Case {
        std::vector<const char*> moves;
        std::set<std::string> played;
        int score;
    };
    const Case cases[] = {
        {{"a1d4", "a1e5", "a1b2"}, {"a1e5"}, 0},
        {{"a1d4", "a1b2"}, {"a1d4", "a1b2"}, -TablebaseWinScore},
    };
    for (const Case& c : cases) {
        setFen(*engine, drawn);
        SearchLimits limits = engine->limits();
        limits.searchMoveCount = 0;
        for (const char* move : c.moves) limits.searchMoves[limits.searchMoveCount++] = findMove(*engine, move);
        engine->setLimits(limits);
        output.lines.clear();
        searchDepth(*engine, 2);
        EXPECT_TRUE(c.played.count(moveText(engine->lastMove))) << moveText(engine->lastMove);
        EXPECT_EQ(lastScore(), c.score);
    }
}

// Without DTZ files the root is ranked from the WDL tables after each move:
// every win and every draw is still kept.
TEST_F(Tablebases, WdlTablesAloneRankTheRoot) {
    WdlOnlyFolder folder;
    ASSERT_TRUE(folder.dir.ok());
    load(folder.dir.path());
    EXPECT_EQ(loaded.wdlTables, 5);
    EXPECT_EQ(loaded.dtzTables, 0);
    struct Case {
        const char* fen;
        std::set<std::string> kept;
        int score;
    };
    const Case cases[] = {
        {"8/8/2R1K3/7k/7b/8/8/8 w - - 0 1", {"e6f5"}, TablebaseWinScore},
        {"8/8/7K/8/7k/1R6/8/b7 b - - 0 1", {"h4g4", "a1e5", "a1f6", "a1h8"}, 0},
    };
    for (const Case& c : cases) {
        setFen(*engine, c.fen);
        MoveList list;
        const int legalMoves = generateLegalMoves(engine->board, list.moves, false);
        output.lines.clear();
        searchDepth(*engine, 1);
        EXPECT_EQ(keptRootMoves(), c.kept) << c.fen;
        EXPECT_EQ(lastScore(), c.score) << c.fen;
        // One WDL probe for each legal move of the root.
        EXPECT_EQ(engine->tbHits, static_cast<uint64_t>(legalMoves)) << c.fen;
    }
}

// Inside the tree: five pieces are more than the tables hold, but Rxd7 leads
// into KRPvK, which the WDL probe after the capture knows to be won. From
// depth 2 (the capture searched by alphaBeta rather than the quiescence
// search) the score is in the tablebase band, below the mates; the
// evaluation alone stays far below it, deeper too. A probe depth above the
// remaining depth, or a piece limit below the ending's, leaves it out.
TEST_F(Tablebases, ProbesInTheTreeFindAWonEndingAfterACapture) {
    const char* fen = "7k/3b4/8/8/3R4/8/P7/1K6 w - - 0 1";
    struct Case {
        bool tables;
        int probeDepth, probeLimit, depth;
        bool inBand;
    };
    const Case cases[] = {
        {true, 1, 7, 2, true},  {false, 1, 7, 2, false}, {false, 1, 7, 5, false},
        {true, 2, 7, 2, false}, {true, 2, 4, 3, true},   {true, 1, 3, 2, false},
    };
    for (const Case& c : cases) {
        if (c.tables)
            load(TableFolder);
        else
            loadTablebases("");
        engine->setTablebaseProbeDepth(c.probeDepth);
        engine->setTablebaseProbeLimit(c.probeLimit);
        engine->clearHash();
        setFen(*engine, fen);
        output.lines.clear();
        searchDepth(*engine, c.depth);
        const std::string label = std::to_string(c.tables) + " probe depth " + std::to_string(c.probeDepth) +
                                  " limit " + std::to_string(c.probeLimit) + " depth " + std::to_string(c.depth);
        EXPECT_EQ(moveText(engine->lastMove), "d4d7") << label;
        EXPECT_EQ(engine->rootTbRanked, 0) << label;
        const int score = lastScore();
        EXPECT_EQ(score >= TablebaseWinBound, c.inBand) << label << ": " << score;
        EXPECT_FALSE(isMateScore(score)) << label;
        EXPECT_EQ(engine->tbHits > 0, c.inBand) << label;
    }
}

// A FEN may leave the side not to move in check; the library would stop the
// program on such a position, so nothing of that search is probed.
TEST_F(Tablebases, AnIllegalRootIsNotProbed) {
    setFen(*engine, "7k/8/8/8/3Q4/8/8/K7 w - - 0 1");  // the black king in check, white to move
    searchDepth(*engine, 3);
    EXPECT_EQ(engine->rootTbRanked, 0);
    EXPECT_EQ(engine->tbHits, 0u);
}

// Every thread probes: the root ranked once on the Engine's own thread, the
// helpers' hits counted with its own (a helper may find a node's result in
// the shared table before it probes, so only their sum over the searches is
// sure to be positive), and the moves those of one thread.
TEST(ThreadedSearch, TablebasesProbedFromEveryThread) {
    if (!tablebasesBuiltIn()) GTEST_SKIP() << "built without Syzygy tablebases (libfathom-dev)";
    if (!std::filesystem::is_directory(TableFolder)) GTEST_SKIP() << "no test tables in " << TableFolder;
    ASSERT_GT(loadTablebases(TableFolder.c_str()).largest, 0);
    struct Case {
        const char* fen;
        std::set<std::string> moves;
        int depth;
    };
    const Case cases[] = {
        {"8/8/2R1K3/7k/7b/8/8/8 w - - 0 1", {"e6f5"}, 10},
        {"8/8/7K/8/7k/1R6/8/b7 b - - 0 1", {"h4g4", "a1e5", "a1f6", "a1h8"}, 10},
        {"7k/3b4/8/8/3R4/8/P7/1K6 w - - 0 1", {"d4d7"}, 9},
    };
    uint64_t helperHits = 0;
    for (int threads : {2, 4}) {
        for (const Case& c : cases) {
            RecordingOutput output;
            std::unique_ptr<Engine> engine = makeEngine(8);
            engine->attachOutput(&output);
            ASSERT_EQ(engine->setThreads(threads), threads);
            setFen(*engine, c.fen);
            searchDepth(*engine, c.depth);
            EXPECT_TRUE(c.moves.count(moveText(engine->lastMove))) << threads << " threads: " << c.fen;
            ASSERT_GE(engine->searchedTbHits(), engine->tbHits) << threads << " threads: " << c.fen;
            helperHits += engine->searchedTbHits() - engine->tbHits;
        }
    }
    EXPECT_GT(helperHits, 0u);
    loadTablebases("");
}
