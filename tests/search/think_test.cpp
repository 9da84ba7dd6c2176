// The root search: iterations, multiple lines, clock-mode stopping, stops,
// analysis and ponder endings, book moves, reproducibility.
#include "search/aspiration.h"
#include "search_fixture.h"

namespace {

// Sets the output, limits and position of a fresh engine.
struct ThinkSetup {
    std::unique_ptr<Engine> engine = makeEngine(8);
    RecordingOutput* output;
    // The engine reports lines and best moves to this output but does not own it. Callers declare
    // the output before the setup, so the output outlives the engine that points at it.
    explicit ThinkSetup(RecordingOutput* out) : output(out) { engine->output = out; }
};

int lastReportedDepth(const RecordingOutput& output) {
    // An empty report gives 0, so a search that reported nothing compares as depth 0.
    return output.lines.empty() ? 0 : output.lines.back().depth;
}

// With a single legal reply, clock mode has nothing to choose. It must stop after iteration 1,
// play the move into the game record and send exactly one best move, with StopNormal.
TEST(ThinkTest, SingleReplyInClockModeStopsAfterTheFirstIteration) {
    RecordingOutput output;
    ThinkSetup setup(&output);
    Engine& engine = *setup.engine;
    // The white king on h1 is checked by the queen on g2, which it must take.
    setFen(engine, "7k/8/8/8/8/8/6q1/7K w - - 0 1");
    engine.searchMode = ModeClock;
    engine.clock[White] = 600000.0f;
    engine.think(0);
    ASSERT_EQ(engine.rootMoveCount, 1);
    EXPECT_EQ(engine.rootReply, 1);
    EXPECT_EQ(lastReportedDepth(output), 1);
    EXPECT_EQ(moveText(engine.lastMove), "h1g2");
    EXPECT_EQ(engine.gameRecordCount, 1);
    ASSERT_EQ(output.bestMoves.size(), 1u);
    EXPECT_EQ(output.bestMoves[0], StopNormal);
}

// A mate in two is mate at ply 3 (white, black, white), hence MateScore - 3. Clock mode keeps
// iterating after the mate is seen and stops only at iteration 6.
TEST(ThinkTest, MateScoreStopsClockModeFromIterationSix) {
    RecordingOutput output;
    ThinkSetup setup(&output);
    Engine& engine = *setup.engine;
    setFen(engine, "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");  // mate in two
    engine.searchMode = ModeClock;
    engine.clock[White] = 600000.0f;
    engine.think(0);
    EXPECT_EQ(lastReportedDepth(output), 6);
    EXPECT_EQ(output.lines.back().score, MateScore - 3);
    // The mate was known long before iteration 6 without stopping the search.
    int firstMateDepth = 0;
    // The first line whose score is in the mate range gives the depth at which the mate was first
    // seen.
    for (const RecordedLine& line : output.lines)
        if (line.score >= MateBound && !firstMateDepth) firstMateDepth = line.depth;
    EXPECT_GE(firstMateDepth, 1);
    EXPECT_LE(firstMateDepth, 5);
}

TEST(ThinkTest, MultiPvLinesExcludeEarlierBestMovesAndAreSorted) {
    RecordingOutput output;
    ThinkSetup setup(&output);
    Engine& engine = *setup.engine;
    setFen(engine, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    engine.multiPv = 2;
    searchDepth(engine, 5);
    EXPECT_EQ(engine.pvLineCount, 2);
    // This is indexed by depth, so slot 0 stays unused and slots 1 to 5 hold the lines of each
    // iteration.
    std::vector<const RecordedLine*> byDepth[6];
    for (const RecordedLine& line : output.lines) {
        ASSERT_GE(line.index, 1);
        byDepth[line.depth].push_back(&line);
    }
    for (int depth = 1; depth <= 5; ++depth) {
        // Both lines are reported together once the second is done.
        ASSERT_EQ(byDepth[depth].size(), 2u) << depth;
        EXPECT_EQ(byDepth[depth][0]->index, 1);
        EXPECT_EQ(byDepth[depth][1]->index, 2);
        EXPECT_NE(byDepth[depth][0]->line[0], byDepth[depth][1]->line[0]);
        EXPECT_GE(byDepth[depth][0]->score, byDepth[depth][1]->score);
    }
    // The move played is the best line's.
    EXPECT_EQ(engine.lastMove, byDepth[5][0]->line[0]);
}

// There are only two root moves. So multiPv 3 in fixed-depth mode yields 2 lines, clock mode falls
// back to 1 line, and multiPv 1 gives 1 line.
TEST(ThinkTest, LineCountIsLimitedByMovesAndClockMode) {
    struct Case {
        int multiPv;
        int mode;
        int expectedLines;
    };
    const Case cases[] = {{3, ModeFixedDepth, 2}, {3, ModeClock, 1}, {1, ModeFixedDepth, 1}};
    for (const Case& c : cases) {
        RecordingOutput output;
        ThinkSetup setup(&output);
        Engine& engine = *setup.engine;
        // Two legal moves: Kh1-g1 (the rook holds the second rank) and b4-b5.
        setFen(engine, "k7/8/8/8/1P6/8/r7/7K w - - 0 1");
        engine.multiPv = c.multiPv;
        engine.searchMode = c.mode;
        engine.depthLimit = 3;
        // Only the clock-mode case reads this. White's time lets it search without ending at once.
        engine.clock[White] = 1000.0f;
        engine.think(0);
        EXPECT_EQ(engine.rootMoveCount, 2);
        EXPECT_EQ(engine.pvLineCount, c.expectedLines) << c.multiPv << " " << c.mode;
        // Single-line reports carry index 0, and multi-line reports number their lines from 1.
        for (const RecordedLine& line : output.lines) EXPECT_EQ(line.index == 0, c.expectedLines == 1);
    }
}

// Through iteration 5 the window is the full ±32001. From iteration 6 it is the score ±30:
// around(6, 100) gives 70 to 130.
TEST(ThinkTest, AspirationWindowsWidenByDoublingSteps) {
    // Iterations up to 5 use the full window.
    AspirationWindow window = AspirationWindow::around(5, 100);
    EXPECT_EQ(window.low, -32001);
    EXPECT_EQ(window.high, 32001);
    window = AspirationWindow::around(6, 100);
    EXPECT_EQ(window.low, 70);
    EXPECT_EQ(window.high, 130);
    // Exactly 30 above is a fail high: the window is open only inside.
    EXPECT_EQ(window.update(130), BoundLower);
    EXPECT_EQ(window.low, 70);
    // The failed side moves out by a step that doubles. The first fail high moves it by 30 (130 to
    // 160), and the next by 60 (160 to 220).
    EXPECT_EQ(window.high, 160);
    EXPECT_EQ(window.update(170), BoundLower);
    EXPECT_EQ(window.high, 220);
    // 100 lies inside the widened window of 70 to 220, so it is exact.
    EXPECT_EQ(window.update(100), BoundExact);
    // Fail lows widen the other side; beyond a step of 640 the side opens fully.
    window = AspirationWindow::around(7, 0);
    // Traced, the low bound goes -30 to -60, -120, -240, -480, and the fifth fail opens it to
    // -32001. The high bound stays at 30 throughout.
    const int scores[] = {-30, -60, -120, -240, -480};
    const int expectedLow[] = {-60, -120, -240, -480, -32001};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(window.update(scores[i]), BoundUpper) << i;
        EXPECT_EQ(window.low, expectedLow[i]) << i;
        EXPECT_EQ(window.high, 30);
    }
    // A mate score opens the whole window at once.
    window = AspirationWindow::around(9, 0);
    window.update(31990);
    EXPECT_EQ(window.low, -32001);
    EXPECT_EQ(window.high, 32001);
}

// The search is stopped from the report at depth 4. An infinite search must then leave the board
// byte-for-byte as it was, play nothing into the game record or key history, still set lastMove
// from the last line, and clear the searching flag.
TEST(ThinkTest, InfiniteModeLeavesTheBoardUnchanged) {
    struct StopAtDepth : RecordingOutput {
        Engine* engine = nullptr;
        void onLine(const RecordedLine& line) override {
            if (line.depth >= 4) engine->stopReason = StopNormal;  // as a "stop" command would
        }
    } output;
    ThinkSetup setup(&output);
    Engine& engine = *setup.engine;
    output.engine = &engine;
    const Board before = engine.board;
    engine.searchMode = ModeInfinite;
    engine.think(0);
    EXPECT_EQ(std::memcmp(&before, &engine.board, sizeof(Board)), 0);
    EXPECT_EQ(engine.gameRecordCount, 0);
    EXPECT_EQ(engine.keyHistoryCount, 0);
    EXPECT_EQ(engine.lastMove, output.lines.back().line[0]);
    EXPECT_EQ(engine.searching, 0);
}

// At depth 6 the node limit is lowered to the current count, so iteration 7 is cut short. Its
// partial result must be dropped: completedDepth stays 6, and both the move and the ponder move
// come from the depth-6 line.
TEST(ThinkTest, StoppedIterationKeepsThePreviousResult) {
    struct StopAfterSix : RecordingOutput {
        Engine* engine = nullptr;
        void onLine(const RecordedLine& line) override {
            if (line.depth == 6) engine->nodeLimit = engine->nodes;  // the next poll stops
        }
    } output;
    ThinkSetup setup(&output);
    Engine& engine = *setup.engine;
    output.engine = &engine;
    setFen(engine, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    engine.searchMode = ModeNodeLimit;
    engine.nodeLimit = 100000000;
    engine.think(0);
    EXPECT_EQ(engine.completedDepth, 6);
    EXPECT_EQ(lastReportedDepth(output), 6);
    EXPECT_EQ(engine.lastMove, output.lines.back().line[0]);
    // A one-move line has no ponder move, so 0 is expected.
    EXPECT_EQ(engine.ponderMove, output.lines.back().line.size() > 1 ? output.lines.back().line[1] : 0u);
}

TEST(ThinkTest, BestMoveIsTheLastReportedLineWhateverTheStop) {
    // These limits stop the search at different points, some inside an iteration. Whatever the
    // point, the move played is the first move of the last line reported.
    for (uint64_t limit : {50ull, 700ull, 3000ull, 20000ull, 90000ull}) {
        RecordingOutput output;
        ThinkSetup setup(&output);
        Engine& engine = *setup.engine;
        setFen(engine, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
        engine.searchMode = ModeNodeLimit;
        engine.nodeLimit = limit;
        engine.think(0);
        ASSERT_NE(engine.lastMove, 0u) << limit;
        // The smallest limits may stop the search before any line is reported.
        if (!output.lines.empty()) {
            EXPECT_EQ(engine.lastMove, output.lines.back().line[0]) << limit;
        }
        ASSERT_EQ(output.bestMoves.size(), 1u);
        EXPECT_EQ(output.bestMoves[0], StopNormal);
    }
}

// Even with no completed iteration, think plays a move. It takes the first entry of the root move
// list in pickers[MaxPly], records it and still sends StopNormal.
TEST(ThinkTest, StopBeforeAnyResultStillPlaysALegalMove) {
    RecordingOutput output;
    ThinkSetup setup(&output);
    Engine& engine = *setup.engine;
    engine.searchMode = ModeNodeLimit;
    engine.nodeLimit = 1;  // the first root move's search is already too much
    engine.think(0);
    EXPECT_TRUE(output.lines.empty());
    EXPECT_EQ(engine.completedDepth, 0);
    EXPECT_EQ(engine.gameRecordCount, 1);
    EXPECT_EQ(engine.lastMove, engine.pickers[MaxPly].moves.moves[0].move);
    ASSERT_EQ(output.bestMoves.size(), 1u);
    EXPECT_EQ(output.bestMoves[0], StopNormal);
}

TEST(ThinkTest, NoLegalMoveReturnsWithoutReport) {
    RecordingOutput output;
    ThinkSetup setup(&output);
    Engine& engine = *setup.engine;
    // Black is mated on the back rank: the rook on d8 covers f8 and h8, and Black's own pawns
    // block the second rank.
    setFen(engine, "3R2k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    // With no legal move there is nothing to report. No best move is sent, nothing is recorded and
    // the searching flag ends cleared.
    engine.think(0);
    EXPECT_TRUE(output.bestMoves.empty());
    EXPECT_EQ(engine.searching, 0);
    EXPECT_EQ(engine.gameRecordCount, 0);
}

// The search must be deterministic. Two fresh engines reach depth 7 with equal node counts, scores
// and lines.
TEST(ThinkTest, SameSearchTwiceGivesTheSameResult) {
    struct Result {
        uint64_t nodes;
        int score;
        std::vector<Move> line;
    };
    auto run = [](Engine& engine, RecordingOutput& output) {
        setFen(engine, "r2q1rk1/pp1nbppp/2p1pn2/3p4/2PP1B2/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9");
        searchDepth(engine, 7);
        return Result{engine.nodes, output.lines.back().score, output.lines.back().line};
    };
    RecordingOutput first, second, third;
    ThinkSetup a(&first), b(&second);
    const Result r1 = run(*a.engine, first);
    const Result r2 = run(*b.engine, second);
    EXPECT_EQ(r1.nodes, r2.nodes);
    EXPECT_EQ(r1.score, r2.score);
    EXPECT_EQ(r1.line, r2.line);
    // The same engine after a new game searches the same tree again.
    a.engine->newGame();
    a.engine->output = &third;
    const Result r3 = run(*a.engine, third);
    EXPECT_EQ(r1.nodes, r3.nodes);
    EXPECT_EQ(r1.line, r3.line);
}

// A book hit is played as a normal best move, with StopNormal despite the stale StopPondering, and
// the stale ponder move is cleared. No node is searched, no line is reported, and the table
// generation and the history counts are left untouched.
TEST(ThinkTest, BookMoveIsANormalBestMove) {
    RecordingOutput output;
    ThinkSetup setup(&output);
    Engine& engine = *setup.engine;
    const Move e2e4 = findMove(engine, "e2e4");
    engine.book.addMove(engine.board.key, e2e4, 10, 50, 50);
    engine.useBook = 1;
    engine.bookDepth = 20;
    engine.stopReason = StopPondering;  // left by an earlier, stopped ponder search
    engine.ponderMove = findMove(engine, "d2d4");
    engine.history[White][Knight][F3] = 5;
    const uint32_t generation = engine.tt.generation;
    engine.think(0);
    ASSERT_EQ(output.bestMoves.size(), 1u);
    EXPECT_EQ(output.bestMoves[0], StopNormal);
    EXPECT_EQ(engine.lastMove, e2e4);
    EXPECT_EQ(engine.ponderMove, 0u);
    EXPECT_EQ(engine.completedDepth, 1);
    EXPECT_EQ(engine.nodes, 0u);
    EXPECT_EQ(engine.gameRecordCount, 1);
    EXPECT_EQ(engine.tt.generation, generation);
    EXPECT_EQ(engine.history[White][Knight][F3], 5);
    EXPECT_TRUE(output.lines.empty());
}

// Pondering runs with the guessed reply e7e5 on the board. Whether the search is stopped or ends
// by itself, the reason sent is StopPondering. The guessed reply is then taken back, so the game
// record, key history and board return to their state after e2e4.
TEST(ThinkTest, PonderSearchTakesBackTheGuessedReply) {
    struct Case {
        bool stoppedByGui;  // "stop" during the ponder search, else it ends on its own
        int expectedReason;
    };
    for (const Case& c : {Case{true, StopPondering}, Case{false, StopPondering}}) {
        struct StopAtThree : RecordingOutput {
            Engine* engine = nullptr;
            bool stop = false;
            void onLine(const RecordedLine& line) override {
                if (stop && line.depth == 3) engine->stopReason = StopPondering;
            }
        } output;
        output.stop = c.stoppedByGui;
        ThinkSetup setup(&output);
        Engine& engine = *setup.engine;
        output.engine = &engine;
        ASSERT_EQ(engine.playGameMove(findMove(engine, "e2e4")), 1);
        const Board afterOwnMove = engine.board;
        ASSERT_EQ(engine.playGameMove(findMove(engine, "e7e5")), 1);  // the guessed reply
        engine.ponderEnabled = 1;
        engine.searchMode = ModeFixedDepth;
        // A depth limit of 20 is never reached here, so only the stop at depth 3 ends the first
        // case.
        engine.depthLimit = c.stoppedByGui ? 20 : 4;
        engine.think(1);
        EXPECT_EQ(engine.pondering, 0);
        ASSERT_EQ(output.bestMoves.size(), 1u);
        EXPECT_EQ(output.bestMoves[0], c.expectedReason);
        EXPECT_EQ(engine.gameRecordCount, 1);
        EXPECT_EQ(engine.keyHistoryCount, 1);
        EXPECT_EQ(std::memcmp(&afterOwnMove, &engine.board, sizeof(Board)), 0);
        if (c.stoppedByGui) {
            // When pondering is stopped, lastMove stays the engine's own e2e4 instead of the
            // ponder search's result.
            EXPECT_EQ(moveText(engine.lastMove), "e2e4");
        } else {
            EXPECT_EQ(engine.lastMove, output.lines.back().line[0]);
        }
    }
}

// Each FEN line from the test data must reach the exact mate score at depth 6. That score is
// MateScore - 3 for mate in two and MateScore - 5 for mate in three. The slow build checks fewer
// puzzles.
TEST(ThinkTest, MatePuzzlesGetExactMateScores) {
    struct Puzzle {
        const char* file;
        int depth;
        int score;
        int count;  // puzzles taken from the start of the file
    };
#ifdef VEXLOR_SLOW_BUILD
    const Puzzle puzzles[] = {{"mate2.fen", 6, MateScore - 3, 8}, {"mate3.fen", 6, MateScore - 5, 2}};
#else
    const Puzzle puzzles[] = {{"mate2.fen", 6, MateScore - 3, 60}, {"mate3.fen", 6, MateScore - 5, 3}};
#endif
    for (const Puzzle& p : puzzles) {
        const std::string path = std::string(VEXLOR_TEST_DATA) + "/" + p.file;
        std::FILE* file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr) << path;
        char line[512];
        int done = 0;
        RecordingOutput output;
        ThinkSetup setup(&output);
        while (done < p.count && std::fgets(line, sizeof line, file)) {
            // Lines shorter than 10 characters, such as blank ones, cannot be positions and are
            // skipped.
            if (std::strlen(line) < 10) continue;
            // The line is cut at the first CR or LF, so both Unix and Windows line ends parse.
            line[std::strcspn(line, "\r\n")] = '\0';
            // Clearing the table keeps one puzzle's entries from feeding the next puzzle's result.
            setup.engine->tt.clear();
            setFen(*setup.engine, line);
            output.lines.clear();
            searchDepth(*setup.engine, p.depth);
            ASSERT_FALSE(output.lines.empty());
            EXPECT_EQ(output.lines.back().score, p.score) << line;
            ++done;
        }
        std::fclose(file);
        // This fails if the file ran out before the wanted number of puzzles.
        EXPECT_EQ(done, p.count);
    }
}

// Knights going out and back repeat the start position every four plies. Over 1200 plies the game
// record must grow to hold all of them, while the key history stays within KeyHistorySize.
TEST(GameRecordTest, LongGamesKeepRecordAndRepetitionsSound) {
    auto engine = makeEngine(1);
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const int plies = 1200;
    for (int i = 0; i < plies; ++i) ASSERT_EQ(engine->playGameMove(findMove(*engine, cycle[i % 4])), 1) << i;
    EXPECT_EQ(engine->gameRecordCount, plies);
    EXPECT_GE(engine->gameRecordCapacity, plies);
    EXPECT_LE(engine->keyHistoryCount, KeyHistorySize);
    EXPECT_EQ(engine->gameRecord[plies - 1].move, engine->lastMove);
    // Back at the start position, the position seen four plies ago is found.
    ASSERT_GE(engine->board.halfMoveClock, 4);
    EXPECT_TRUE(engine->isRepetition());
    // Taking moves back walks the record and the key history down together.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(engine->takeBackGameMove(), 1);
    EXPECT_EQ(engine->gameRecordCount, plies - 8);
    EXPECT_TRUE(engine->board.isConsistent());
}

// Both an illegal king move and the null move must return 0 and leave the record, the key history
// and the board unchanged.
TEST(GameRecordTest, IllegalGameMoveIsRefusedWithoutChange) {
    auto engine = makeEngine(1);
    setFen(*engine, "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
    // Ke1-d2 stays on the checking rook's rank.
    const Board before = engine->board;
    const Move kd2 = buildMove(E1, D2, King);
    // The null move (what a failed move lookup gives) is no move at all.
    for (Move refused : {kd2, NullMove}) {
        EXPECT_EQ(engine->playGameMove(refused), 0);
        EXPECT_EQ(engine->gameRecordCount, 0);
        EXPECT_EQ(engine->keyHistoryCount, 0);
        EXPECT_EQ(std::memcmp(&before, &engine->board, sizeof(Board)), 0);
    }
}

}  // namespace
