// UCI dialogues with the real engine binary over pipes: identification,
// readiness, every kind of search limit, pondering, multiple lines, mate
// scores, Chess960 castling, move and FEN errors, option clamps, and the
// commands that arrive while a search runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/uci_session.h"
#include "search/tablebase.h"

namespace {

// Compares at most prefix.size() characters from the start, so a text shorter than the prefix
// never matches, and an empty prefix matches any text.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The pointer width selects the text: 8-byte pointers give "64 bits" and any other width gives "32
// bits", so the expected banner follows the build under test.
std::string buildText() { return sizeof(void*) == 8 ? "64 bits" : "32 bits"; }

// The line the engine prints first. The transcript check below expects it before the id lines.
std::string bannerLine() { return "Vexlor 1.9.1 (" + buildText() + ") by Dravonne"; }

// Each case starts its own engine and compares the whole transcript up to uciok with the expected
// list, so any extra, missing or reordered line fails.
TEST(UciTranscript, IdentificationIsByteExact) {
    struct Case {
        const char* ini;
        std::vector<std::string> options;
    };
    // The second case shows ini values turned into option defaults and brought into range. Hash=2
    // gives default 2, Book=1 turns OwnBook on, StrengthELO=1500 gives UCI_Elo 1500, and
    // MoveOverhead=7000 is lowered to the maximum 5000.
    const Case cases[] = {
        {nullptr,
         {"option name Hash type spin default 32 min 1 max 16384", "option name Ponder type check default false",
          "option name OwnBook type check default false",
          "option name Book File type string default vexlorbook-11.bin", "option name Clear Hash type button",
          "option name UCI_Chess960 type check default false",
          "option name MultiPV type spin default 1 min 1 max 32",
          "option name NullMovePruning type check default true",
          "option name LateMoveReduction type check default true",
          "option name UCI_LimitStrength type check default false",
          "option name UCI_Elo type spin default 2600 min 1000 max 2600",
          "option name Move Overhead type spin default 20 min 0 max 5000",
          "option name Threads type spin default 1 min 1 max 256"}},
        {"[Engine]\nHash=2\nBook=1\nBookFile=missing.bin\nUseStrength=1\nStrengthELO=1500\nUseNullMovePruning=0\n"
         "UseLMR=0\nMoveOverhead=7000\nSyzygyProbeDepth=0\nSyzygy50MoveRule=0\nSyzygyProbeLimit=9\n",
         {"option name Hash type spin default 2 min 1 max 16384", "option name Ponder type check default false",
          "option name OwnBook type check default true", "option name Book File type string default missing.bin",
          "option name Clear Hash type button", "option name UCI_Chess960 type check default false",
          "option name MultiPV type spin default 1 min 1 max 32",
          "option name NullMovePruning type check default false",
          "option name LateMoveReduction type check default false",
          "option name UCI_LimitStrength type check default true",
          "option name UCI_Elo type spin default 1500 min 1000 max 2600",
          "option name Move Overhead type spin default 5000 min 0 max 5000",
          "option name Threads type spin default 1 min 1 max 256"}},
    };
    for (const Case& c : cases) {
        // With nullptr no vexlor.ini is written, so the first case shows the built-in defaults.
        UciSession session(c.ini);
        ASSERT_TRUE(session.started());
        session.send("uci");
        ASSERT_TRUE(session.waitFor("uciok"));
        // transcript() holds every line read, including those skipped while waiting for uciok, so
        // the banner and id lines count in the comparison.
        std::vector<std::string> expected = {bannerLine(), "id name Vexlor 1.9.1 " + buildText(),
                                             "id author Dravonne"};
        expected.insert(expected.end(), c.options.begin(), c.options.end());
        // The tablebase options follow Threads in builds that can probe
        // tables, their defaults from the ini's keys brought into range.
        if (tablebasesBuiltIn()) {
            // Only the second case has an ini, and only that ini sets Syzygy50MoveRule=0.
            const bool configured = c.ini != nullptr;
            expected.push_back("option name SyzygyPath type string default <empty>");
            // Both cases expect the same lines: the ini's SyzygyProbeDepth=0 is raised to the
            // minimum 1, and SyzygyProbeLimit=9 is lowered to the maximum 7.
            expected.push_back("option name SyzygyProbeDepth type spin default 1 min 1 max 100");
            expected.push_back(std::string("option name Syzygy50MoveRule type check default ") +
                               (configured ? "false" : "true"));
            expected.push_back("option name SyzygyProbeLimit type spin default 7 min 0 max 7");
        }
        expected.push_back("uciok");
        EXPECT_EQ(session.transcript(), expected);
        // A missing book is not reported after uci.
        session.send("isready");
        std::string line;
        // readLine takes the very next line, so any line printed between isready and readyok fails
        // the check.
        ASSERT_TRUE(session.readLine(line));
        EXPECT_EQ(line, "readyok");
        session.send("quit");
        // finish closes standard input and waits. The tests expect status 1 after quit.
        EXPECT_EQ(session.finish(), 1);
    }
}

// A single engine serves every case. ucinewgame and a fresh position before each search keep the
// cases apart.
TEST(UciTranscript, EveryKindOfLimitEndsWithALegalMove) {
    struct Case {
        const char* go;
        // An empty prefix makes startsWith true, so those cases only require some "info depth"
        // line to exist.
        const char* lastDepth;  // the deepest info line must begin with this ("" = any)
    };
    // "go depth 0" still yields a first iteration: its deepest line is expected to be depth 1.
    const Case cases[] = {
        {"go depth 4", "info depth 4 "},
        {"go depth 0", "info depth 1 "},
        {"go nodes 20000", ""},
        {"go movetime 200", ""},
        {"go wtime 2000 btime 2000 winc 100 binc 100", ""},
        {"go wtime 3000 btime 3000 movestogo 5", ""},
        {"go btime 100 wtime 100", ""},
    };
    UciGame game;
    ASSERT_TRUE(game.ready);
    for (const Case& c : cases) {
        game.session.send("ucinewgame");
        game.session.send("position startpos moves e2e4 c7c5");
        std::vector<std::string> lines;
        const std::string best = game.search(c.go, &lines);
        // search returns "(no bestmove)" on time-out, which fails here instead of hanging the
        // test.
        ASSERT_TRUE(startsWith(best, "bestmove ")) << c.go;
        std::string lastInfo;
        // Keeps the last "info depth" line printed before bestmove.
        for (const std::string& line : lines)
            if (startsWith(line, "info depth ")) lastInfo = line;
        ASSERT_FALSE(lastInfo.empty()) << c.go;
        EXPECT_TRUE(startsWith(lastInfo, c.lastDepth)) << c.go << ": " << lastInfo;
        // The text " pv " followed by the move matches only when the move leads the reported line.
        EXPECT_TRUE(contains(lastInfo, " pv " + bestMoveOf(best))) << c.go << ": " << lastInfo;

        // The move can be played in the position it was chosen for.
        game.session.send("position startpos moves e2e4 c7c5 " + bestMoveOf(best));
        // fen() sends printFEN and then isready, and returns the last line before readyok.
        const std::string fen = game.fen();
        // After White's move Black is to play. The engine's last FEN field reads 0 at the start
        // position and 2 after two moves in the tests below, so it should read 3 after these three
        // moves.
        EXPECT_TRUE(contains(fen, " b ") && contains(fen, " 3")) << c.go << ": " << fen;
        // The transcript covers every earlier case too, so an illegal-move report from any
        // iteration fails every later one.
        for (const std::string& line : game.session.transcript())
            EXPECT_FALSE(contains(line, "Illegal move")) << c.go << ": " << line;
    }
    game.session.send("quit");
    EXPECT_EQ(game.session.finish(), 1);
}

// isready must be answered during an infinite search without ending it. No bestmove may appear
// among the lines read up to readyok.
TEST(UciTranscript, InfiniteSearchAnswersIsreadyAndEndsOnStop) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("position startpos");
    game.session.send("go infinite");
    std::vector<std::string> lines;
    ASSERT_TRUE(game.session.waitFor("info depth 4 ", nullptr, &lines));
    game.session.send("isready");
    ASSERT_TRUE(game.session.waitFor("readyok", nullptr, &lines));
    for (const std::string& line : lines) EXPECT_FALSE(startsWith(line, "bestmove")) << line;
    game.session.send("stop");
    std::string best;
    ASSERT_TRUE(game.session.waitFor("bestmove ", &best));
    EXPECT_FALSE(contains(best, " ponder ")) << best;  // pondering is off
    // Analysis plays nothing on the board.
    EXPECT_EQ(game.fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
}

// Each case uses a fresh engine with Ponder on and a clock. The search must not end by itself
// before the command: ponderhit yields a ponder move, and stop yields none.
TEST(UciTranscript, PonderSearchEndsOnPonderhitOrStop) {
    struct Case {
        const char* command;
        bool ponderMoveExpected;
    };
    const Case cases[] = {{"ponderhit", true}, {"stop", false}};
    for (const Case& c : cases) {
        UciGame game;
        ASSERT_TRUE(game.ready);
        game.session.send("setoption name Ponder value true");
        game.session.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
        game.session.send("go ponder wtime 5000 btime 5000 winc 0 binc 0");
        std::vector<std::string> lines;
        ASSERT_TRUE(game.session.waitFor("info depth 3 ", nullptr, &lines)) << c.command;
        game.session.send("isready");
        ASSERT_TRUE(game.session.waitFor("readyok", nullptr, &lines)) << c.command;
        // The lines cover everything up to readyok, so a bestmove sent before the command fails
        // here.
        for (const std::string& line : lines) EXPECT_FALSE(startsWith(line, "bestmove")) << line;
        game.session.send(c.command);
        std::string best;
        ASSERT_TRUE(game.session.waitFor("bestmove ", &best)) << c.command;
        EXPECT_EQ(contains(best, " ponder "), c.ponderMoveExpected) << c.command << ": " << best;
        game.session.send("quit");
        EXPECT_EQ(game.session.finish(), 1);
    }
}

// Black is mated in one whatever it plays: every iteration is instant, so
// a ponder or infinite search reaches its last iteration on its own.
TEST(UciTranscript, SearchThatEndsOnItsOwnWaitsForPonderhitOrStop) {
    // Each case pairs a go with the command that ends it and the exact single line expected in
    // answer.
    struct Case {
        const char* go;
        const char* command;
        const char* answer;
    };
    // With Ponder on, an infinite search stopped by the GUI still names a ponder move, while a
    // ponder search ended by stop does not.
    const Case cases[] = {
        {"go ponder wtime 1000 btime 1000", "ponderhit", "bestmove a7a5 ponder g6g7"},
        {"go ponder wtime 1000 btime 1000", "stop", "bestmove a7a5"},
        {"go infinite", "stop", "bestmove a7a5 ponder g6g7"},
    };
    for (const Case& c : cases) {
        UciGame game;
        ASSERT_TRUE(game.ready);
        game.session.send("setoption name Ponder value true");
        game.session.send("position fen 7k/p7/6QK/8/8/8/8/8 b - - 0 1");
        game.session.send(c.go);
        // The depth 127 line is awaited so the search has finished iterating before the command is
        // sent. The answer must still wait for the command.
        ASSERT_TRUE(game.session.waitFor("info depth 127 ")) << c.go;
        game.session.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(game.session.waitFor("readyok", nullptr, &lines)) << c.go;
        for (const std::string& line : lines) EXPECT_FALSE(startsWith(line, "bestmove")) << line;
        game.session.send(c.command);
        game.session.send("isready");
        lines.clear();
        ASSERT_TRUE(game.session.waitFor("readyok", nullptr, &lines)) << c.go;
        // Exactly one line, the bestmove, may come between the command and readyok: no further
        // info lines and no second answer.
        EXPECT_EQ(lines, std::vector<std::string>{c.answer}) << c.go << " / " << c.command;
        // Answered once: a second stop has nothing left to answer.
        game.session.send("stop");
        game.session.send("isready");
        lines.clear();
        ASSERT_TRUE(game.session.waitFor("readyok", nullptr, &lines));
        EXPECT_TRUE(lines.empty());
    }
}

// The option is switched within one session, so the change must take effect on the next search.
TEST(UciTranscript, NormalSearchNamesPonderMoveWhenPonderingIsOn) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("setoption name Ponder value true");
    game.session.send("position startpos");
    const std::string best = game.search("go depth 5");
    EXPECT_TRUE(contains(best, " ponder ")) << best;
    game.session.send("setoption name Ponder value false");
    const std::string plain = game.search("go depth 5");
    EXPECT_FALSE(contains(plain, " ponder ")) << plain;
}

// With MultiPV 3 at depth 4, each of the three lines must report its own first move.
TEST(UciTranscript, MultiPvReportsEachLine) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("setoption name MultiPV value 3");
    game.session.send("position startpos");
    std::vector<std::string> lines;
    game.search("go depth 4", &lines);
    std::vector<std::string> firstMoves;
    for (int index = 1; index <= 3; ++index) {
        const std::string prefix = "info multipv " + std::to_string(index) + " depth 4 ";
        std::string found;
        for (const std::string& line : lines)
            if (startsWith(line, prefix)) found = line;
        ASSERT_FALSE(found.empty()) << prefix;
        // Takes the four characters after " pv ". Coordinate moves from the start position are
        // four characters long, since no promotion is possible there.
        firstMoves.push_back(found.substr(found.find(" pv ") + 4, 4));
    }
    EXPECT_NE(firstMoves[0], firstMoves[1]);
    EXPECT_NE(firstMoves[1], firstMoves[2]);
    EXPECT_NE(firstMoves[0], firstMoves[2]);
}

// The option is set again in a single session before each search. 50 is lowered to 32, 0 is raised
// to 1, and 2 is kept.
TEST(UciTranscript, MultiPvClamps) {
    // Kiwipete: 48 legal moves, more than the 32 lines allowed.
    const char* const ManyMoves =
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    struct Case {
        const char* value;
        int lines;  // info lines at depth 1
    };
    const Case cases[] = {{"50", 32}, {"0", 1}, {"2", 2}};
    UciGame game;
    ASSERT_TRUE(game.ready);
    for (const Case& c : cases) {
        game.session.send(std::string("setoption name MultiPV value ") + c.value);
        game.session.send(ManyMoves);
        std::vector<std::string> lines;
        game.search("go depth 1", &lines);
        int count = 0;
        // Counts every depth 1 info line carrying seldepth, which gives one line per reported
        // variation.
        for (const std::string& line : lines)
            if (contains(line, "depth 1 seldepth")) ++count;
        EXPECT_EQ(count, c.lines) << "MultiPV " << c.value;
    }
}

// The score is read from the last "info depth" line. A positive mate counts moves for the side to
// move, and a negative mate means the side to move is mated.
TEST(UciTranscript, MateScores) {
    struct Case {
        const char* position;
        const char* go;
        const char* score;
    };
    const Case cases[] = {
        {"position fen 8/1p3Qb1/p5pk/P1p1p1p1/1P2P1P1/2P1N2n/5P1P/4qB1K w - - 1 0", "go depth 6", "score mate 2 "},
        {"position fen 7k/p7/6QK/8/8/8/8/8 b - - 0 1", "go depth 4", "score mate -1 "},
    };
    UciGame game;
    ASSERT_TRUE(game.ready);
    for (const Case& c : cases) {
        game.session.send(c.position);
        std::vector<std::string> lines;
        game.search(c.go, &lines);
        std::string lastInfo;
        for (const std::string& line : lines)
            if (startsWith(line, "info depth ")) lastInfo = line;
        EXPECT_TRUE(contains(lastInfo, c.score)) << c.position << ": " << lastInfo;
    }
}

// Both positions leave Black without a legal move. One search is depth-limited and the other
// clock-limited, so both paths must answer 0000.
TEST(UciTranscript, NoLegalMoveAnswersWithTheNullMove) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("position fen 7k/6Q1/7K/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(game.search("go depth 3"), "bestmove 0000");
    game.session.send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(game.search("go wtime 1000 btime 1000"), "bestmove 0000");
}

// With UCI_Chess960 on, castling is written king-takes-rook (e1h1) and e1g1 is rejected. In
// standard mode, e1g1 is written and both forms are read as castling.
TEST(UciTranscript, Chess960CastlingInAndOut) {
    const char* const Position = "position fen 4k3/8/8/8/8/8/3PPPPP/4K2R w K - 0 1";
    struct Case {
        const char* chess960;
        const char* castling;  // how the engine writes castling
        const char* other;     // the other form
        bool otherCastles;     // standard mode reads king-takes-rook as castling too
    };
    const Case cases[] = {{"true", "e1h1", "e1g1", false}, {"false", "e1g1", "e1h1", true}};
    // White's king on g1 and rook on f1 with Black to move and no castling rights left: the result
    // of either accepted castling form.
    const std::string castled = "4k3/8/8/8/8/8/3PPPPP/5RK1 b - - 1 1";
    for (const Case& c : cases) {
        UciGame game;
        ASSERT_TRUE(game.ready);
        game.session.send(std::string("setoption name UCI_Chess960 value ") + c.chess960);
        // With 32 lines, every root move of this position gets its own depth 1 line, so castling
        // must appear as the first move of one of them.
        game.session.send("setoption name MultiPV value 32");
        game.session.send(Position);
        std::vector<std::string> lines;
        game.search("go depth 1", &lines);
        bool castlingListed = false;
        for (const std::string& line : lines)
            if (contains(line, std::string(" pv ") + c.castling)) castlingListed = true;
        EXPECT_TRUE(castlingListed) << c.chess960;

        game.session.send(std::string(Position) + " moves " + c.castling);
        EXPECT_EQ(game.fen(), castled) << c.chess960;
        game.session.send(std::string(Position) + " moves " + c.other);
        if (c.otherCastles) {
            EXPECT_EQ(game.fen(), castled) << c.chess960;
        } else {
            std::string report;
            // The short time-out bounds the wait for the rejection report, which is compared byte
            // for byte.
            ASSERT_TRUE(game.session.waitFor("info string", &report, nullptr, 5.0)) << c.chess960;
            EXPECT_EQ(report, std::string("info string Illegal move: ") + c.other);
        }
    }
}

// In Chess960 the king on b1 taking its own rook on a1 is queen-side castling. The king ends on c1
// and the rook on d1.
TEST(UciTranscript, Chess960QueenSideCastlingWithKingOnB1) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("setoption name UCI_Chess960 value true");
    game.session.send("position fen 1k6/8/8/8/8/8/8/RK5R w HA - 0 1 moves b1a1");
    EXPECT_EQ(game.fen(), "1k6/8/8/8/8/8/8/2KR3R b - - 1 1");
}

TEST(UciTranscript, MoveAndFenErrors) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    // The moves before g1g5 are played, while g1g5 and every move after it are not. The FEN below
    // is the one after e2e4 e7e5, with e6 as the en-passant square.
    game.session.send("position startpos moves e2e4 e7e5 g1g5 b8c6");
    std::string report;
    ASSERT_TRUE(game.session.waitFor("info string", &report));
    EXPECT_EQ(report, "info string Illegal move: g1g5");
    EXPECT_EQ(game.fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");

    // A rejected FEN keeps the position and plays none of the moves.
    game.session.send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNZ w KQkq - 0 1 moves e2e4");
    EXPECT_EQ(game.fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    // Had the moves been tried on the kept position, e2e4 would be rejected there (e4 is
    // occupied). The missing report shows they were not tried.
    for (const std::string& line : game.session.transcript()) EXPECT_FALSE(contains(line, "Illegal move: e2e4"));
}

// After a position the engine could not take whole, a search would answer
// for another position (maybe for the other side): go answers the null
// move instead, until a position is read whole.
TEST(UciTranscript, GoAfterAFailedPositionSearchesNothing) {
    // An illegal move, a bad piece letter, a board the engine refuses, and a king move of two
    // squares after two legal moves.
    const char* const failed[] = {
        "position startpos moves e2e4 e7e5 g1g5",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNZ w KQkq - 0 1",
        "position fen QQQQQQQk/Q6Q/Q6Q/Q6Q/Q6Q/Q1Q4Q/Q2QQ2Q/KQ4QQ w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2 e8e7 e2e4",
    };
    UciGame game;
    ASSERT_TRUE(game.ready);
    for (const char* position : failed) {
        game.session.send(position);
        EXPECT_EQ(game.search("go depth 3"), "bestmove 0000") << position;
        game.session.send("position startpos moves e2e4");
        // A position read whole right after restores normal searching, so the next failure is
        // tested from a working state.
        EXPECT_NE(game.search("go depth 3"), "bestmove 0000") << position;
    }
}

// A long game's move list is read whole (GUIs send every move on one
// line); a line past the input limit is dropped whole, the GUI is told, and
// go does not search the stale position it would leave behind.
TEST(UciTranscript, LongLinesAreReadAndOverlongOnesRejected) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("position startpos moves e2e4");
    std::string line = "position startpos moves d2d4";
    while (line.size() < 20000) line += " g8f6 g1f3 f6g8 f3g1";
    game.session.send(line);
    std::string fen = game.fen();
    // No en-passant square appears, since the last move was a knight move and not d2d4.
    EXPECT_TRUE(contains(fen, "/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - ")) << fen;

    std::string overlong = "position startpos moves e2e4";
    while (overlong.size() <= (1u << 20)) overlong += " g8f6 g1f3 f6g8 f3g1";
    game.session.send(overlong);
    std::string error;
    ASSERT_TRUE(game.session.waitFor("info string error: input line longer than", &error));
    // The refused line leaves the d2d4 position in place, yet go answers 0000 rather than
    // searching it.
    EXPECT_EQ(game.search("go depth 2"), "bestmove 0000");
    // A position read again ends the refusal.
    game.session.send("position startpos moves d2d4");
    // One move from the start: Black to move, en-passant square d3, last field 1.
    EXPECT_EQ(game.fen(), "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1");
    EXPECT_NE(game.search("go depth 2"), "bestmove 0000");
}

// ucinewgame during an infinite search ends the search without any bestmove and resets the board.
TEST(UciTranscript, NewGameDuringSearchEndsItSilently) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("position startpos moves e2e4");
    game.session.send("go infinite");
    ASSERT_TRUE(game.session.waitFor("info depth 3 "));
    game.session.send("ucinewgame");
    game.session.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(game.session.waitFor("readyok", nullptr, &lines));
    for (const std::string& line : lines) EXPECT_FALSE(startsWith(line, "bestmove")) << line;
    // The reset happened: start position, no moves.
    EXPECT_EQ(game.fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
    // Checks the whole session, so a bestmove sent at any point, even after readyok, fails.
    for (const std::string& line : game.session.transcript()) EXPECT_FALSE(startsWith(line, "bestmove")) << line;
}

// A new position and go sent during an infinite search must first end and answer the running
// search, then answer the new search separately.
TEST(UciTranscript, PositionAndGoDuringSearchWaitForIt) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("position startpos");
    game.session.send("go infinite");
    ASSERT_TRUE(game.session.waitFor("info depth 3 "));
    // The running search is ended and answered first; the new position and
    // search follow, on an intact board.
    game.session.send("position startpos moves e2e4");
    game.session.send("go depth 3");
    std::vector<std::string> lines;
    std::string first, second;
    ASSERT_TRUE(game.session.waitFor("bestmove ", &first));
    // Only the lines between the two answers are kept, so the depth 3 line found belongs to the
    // second search.
    ASSERT_TRUE(game.session.waitFor("bestmove ", &second, &lines));
    bool depthThree = false;
    for (const std::string& line : lines)
        if (startsWith(line, "info depth 3 ")) depthThree = true;
    EXPECT_TRUE(depthThree);
    // The second search was for Black after e2e4.
    game.session.send("position startpos moves e2e4 " + bestMoveOf(second));
    const std::string fen = game.fen();
    // After e2e4 and Black's reply, White is to move. A move chosen for another side would be
    // reported as Illegal and caught below.
    EXPECT_TRUE(contains(fen, " w KQkq ")) << fen;
    for (const std::string& line : game.session.transcript()) EXPECT_FALSE(contains(line, "Illegal")) << line;
}

// Options sent during an infinite search do not stop it, since isready is still answered. The next
// search shows that MultiPV 2 took effect.
TEST(UciTranscript, SetOptionDuringSearchWaitsForIt) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("position startpos");
    game.session.send("go infinite");
    ASSERT_TRUE(game.session.waitFor("info depth 3 "));
    game.session.send("setoption name Hash value 2");
    game.session.send("setoption name MultiPV value 2");
    game.session.send("isready");
    ASSERT_TRUE(game.session.waitFor("readyok"));
    game.session.send("stop");
    ASSERT_TRUE(game.session.waitFor("bestmove "));
    std::vector<std::string> lines;
    game.search("go depth 2", &lines);
    bool secondLine = false;
    for (const std::string& line : lines)
        if (startsWith(line, "info multipv 2 depth 2 ")) secondLine = true;
    EXPECT_TRUE(secondLine);
}

// quit during an infinite search must end the process with status 1 within finish's time-out,
// without a stop.
TEST(UciTranscript, QuitDuringSearchEndsTheRun) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("position startpos");
    game.session.send("go infinite");
    ASSERT_TRUE(game.session.waitFor("info depth 3 "));
    game.session.send("quit");
    EXPECT_EQ(game.session.finish(), 1);
}

// perft prints its depth and node count before the speed line. 8902 is the standard perft 3 count
// from the start position.
TEST(UciTranscript, TestingCommands) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("position startpos");
    game.session.send("perft 3");
    std::vector<std::string> lines;
    ASSERT_TRUE(game.session.waitFor("Speed = ", nullptr, &lines));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Depth 3");
    EXPECT_EQ(lines[1], "Nodes = 8902");
    game.session.send("printBoard");
    // printBoard is only checked for its side-to-move line, and eval only for its "eval = "
    // prefix.
    ASSERT_TRUE(game.session.waitFor("White to play"));
    game.session.send("eval");
    std::string eval;
    ASSERT_TRUE(game.session.waitFor("eval = ", &eval));
}

}  // namespace
