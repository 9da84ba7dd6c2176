// The XBoard commands handled in-process: their effects on the Engine and
// the settings, and the exact lines they send.
#include <cstring>
#include <string>
#include <vector>

#include "base/identity.h"
#include "search/tablebase.h"
#include "xboard_fixture.h"

namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0";

using XboardCommands = XboardFixture;

TEST_F(XboardCommands, ProtoverSendsTheFeaturesInOrder) {
    // The whole feature block is compared as one string, so the order of the lines matters; the
    // egt line is present only when tablebases are built in.
    const std::string expected = std::string("feature myname=\"Vexlor 1.9.1 ") + BuildText + "\"\n" +
                                 "feature setboard=1\n"
                                 "feature analyze=1\n"
                                 "feature ping=1\n"
                                 "feature draw=0\n"
                                 "feature sigint=0\n"
                                 "feature sigterm=0\n"
                                 "feature colors=0\n"
                                 "feature variants=\"normal,fischerandom\"\n"
                                 "feature option=\"Clear Hash -button\"\n"
                                 "feature smp=1\n"
                                 "feature memory=1\n" +
                                 (tablebasesBuiltIn() ? "feature egt=\"syzygy\"\n" : "") + "feature done=1\n";
    EXPECT_EQ(send("protover 2"), expected);
    // protover both answers and records the protocol version in the session.
    EXPECT_EQ(protocol->session.protocolVersion, 2);
}

TEST_F(XboardCommands, StartOfProtocolSetsUpTheGame) {
    // "xboard" writes nothing but sets up a game: a default control of 40 moves, clock not
    // started, no force mode, and the start position.
    EXPECT_EQ(send("xboard"), "");
    EXPECT_EQ(protocol->session.movesLeft, 40);
    EXPECT_EQ(protocol->session.movesPerControl, 40);
    EXPECT_EQ(engine->movesToGo, 40);
    EXPECT_EQ(protocol->session.movesReceived, 0);
    EXPECT_EQ(protocol->session.clockStarted, 0);
    EXPECT_EQ(protocol->session.forceMode, 0);
    EXPECT_EQ(fen(), StartFen);
    EXPECT_TRUE(engine->tt.hasStorage());
}

TEST_F(XboardCommands, StrengthFromTheConfiguration) {
    struct Case {
        int configured;
        int elo;
        int limited;
    };
    // Configured Elo is held between 1000 and 2600. Any value below 2600 limits strength, so 2599
    // and 999 (raised to 1000) are limited. 2600 and above play unlimited at 2600, and so does the
    // negative case -5.
    const Case cases[] = {{3000, 2600, 0}, {2600, 2600, 0}, {2599, 2599, 1}, {1500, 1500, 1},
                          {1000, 1000, 1}, {999, 1000, 1},  {-5, 2600, 0}};
    for (const Case& c : cases) {
        settings.UseStrength = 1;
        settings.StrengthELO = c.configured;
        // Each "xboard" reads the settings again, so every case starts from its own configured
        // value.
        send("xboard");
        EXPECT_EQ(strengthElo, c.elo) << c.configured;
        EXPECT_EQ(strengthLimited, c.limited) << c.configured;
    }
}

// The search switches and the move overhead configured in vexlor.ini are
// in force in an XBoard session too.
TEST_F(XboardCommands, ConfiguredSwitchesAreInForce) {
    // Values the defaults would not give, so the test can see that "xboard" copies them into the
    // Engine.
    settings.UseNullMovePruning = 0;
    settings.UseLMR = 0;
    settings.MoveOverhead = 250;
    send("xboard");
    EXPECT_EQ(engine->useNullMove, 0);
    EXPECT_EQ(engine->useLmr, 0);
    EXPECT_EQ(engine->moveOverhead, 250);
}

// "memory N" sizes the table as the UCI Hash option does: held in range,
// halved while memory cannot be had.
TEST_F(XboardCommands, MemorySetsTheTableSize) {
    // Zero and negative sizes are raised to 1 MB; every case must leave the table with storage.
    const std::pair<const char*, int> cases[] = {{"memory 4", 4},
                                                 {"memory 0", 1},
                                                 {"memory -3", 1},
                                                 {"memory 2", 2}};
    for (const auto& [line, megabytes] : cases) {
        EXPECT_EQ(send(line), "") << line;
        EXPECT_EQ(engine->hashMegabytes, megabytes) << line;
        EXPECT_TRUE(engine->tt.hasStorage()) << line;
    }
}

TEST_F(XboardCommands, LevelSetsTheTimeControl) {
    struct Case {
        const char* line;
        int moves;
        float clock;
        int increment;
    };
    // Worked: "2:30" is 150 s, so 150000 ms, and an increment of 12 gives 12000 ms; "0.5" gives
    // 500 ms; in "1 90 2.25", 90 minutes is 5400000 ms.
    const Case cases[] = {
        {"level 40 5 0", 40, 300000.0f, 0},       {"level 0 2:30 12", 0, 150000.0f, 12000},
        {"level 0 1 0.5", 0, 60000.0f, 500},      {"level 30 0:45", 30, 45000.0f, 0},
        {"level 1 90 2.25", 1, 5400000.0f, 2250},
    };
    for (const Case& c : cases) {
        // "new" clears the previous case's control, so each level starts from a fresh game.
        send("new");
        // A marker value, so that the test can see level overwrite the opponent's clock.
        protocol->session.opponentClock = 1234.0f;
        send(c.line);
        EXPECT_EQ(protocol->session.movesPerControl, c.moves) << c.line;
        EXPECT_EQ(protocol->session.movesLeft, c.moves) << c.line;
        EXPECT_EQ(engine->movesToGo, c.moves) << c.line;
        // Both players start the control with the base time.
        EXPECT_EQ(protocol->session.ownClock, c.clock) << c.line;
        EXPECT_EQ(protocol->session.opponentClock, c.clock) << c.line;
        EXPECT_EQ(engine->increment[White], c.increment) << c.line;
        EXPECT_EQ(engine->increment[Black], c.increment) << c.line;
        // Every accepted level switches the engine to clock mode.
        EXPECT_EQ(engine->searchMode, ModeClock) << c.line;
    }
}

TEST_F(XboardCommands, LevelThatDoesNotParseKeepsTheTimeControl) {
    // Each line fails in a different field: a missing base, non-numeric moves, a bad base, a
    // trailing or leading colon, a negative base, a suffix on the base, or no fields at all.
    for (const char* line : {"level 40", "level x 5 0", "level 40 abc 0", "level 40 5: 0", "level 40 :30 0",
                             "level 40 -5 0", "level 40 5x 0", "level "}) {
        // A known control of 20 moves, 3 minutes (180000 ms) and a 1 s increment. The "sd 4" then
        // moves the engine to fixed depth, so a rejected level must leave even the search mode
        // untouched.
        send("level 20 3 1");
        send("sd 4");
        send(line);
        EXPECT_EQ(protocol->session.movesPerControl, 20) << line;
        EXPECT_EQ(protocol->session.movesLeft, 20) << line;
        EXPECT_EQ(engine->movesToGo, 20) << line;
        EXPECT_EQ(protocol->session.ownClock, 180000.0f) << line;
        EXPECT_EQ(engine->increment[White], 1000) << line;
        EXPECT_EQ(engine->searchMode, ModeFixedDepth) << line;
    }
}

TEST_F(XboardCommands, TimeAndOtimSetTheEngineAndOpponentClocks) {
    // Centiseconds to milliseconds, whichever side is to move (and also
    // during a search, whatever node it visits).
    for (int searching : {0, 1}) {
        // With no move White is to move and after e2e4 Black is, so both sides are covered.
        for (const char* move : {"", "e2e4"}) {
            sendAll({"new", "force"});
            if (*move != '\0') send(move);
            // The searching flag is set directly and cleared again before the checks.
            engine->searching = searching;
            send("time 12345");
            send("otim 500");
            engine->searching = 0;
            // Worked: 12345 centiseconds × 10 = 123450 ms, and 500 gives 5000 ms.
            EXPECT_EQ(protocol->session.ownClock, 123450.0f) << move << searching;
            EXPECT_EQ(protocol->session.opponentClock, 5000.0f) << move << searching;
        }
    }
    // Small and zero values convert the same way: 7 centiseconds is 70 ms.
    send("time 7");
    send("otim 0");
    EXPECT_EQ(protocol->session.ownClock, 70.0f);
    EXPECT_EQ(protocol->session.opponentClock, 0.0f);
}

TEST_F(XboardCommands, MoveTimeAndDepthAreClamped) {
    struct Case {
        const char* line;
        int mode;
        int moveTime;
        int depth;
    };
    // st is in seconds and moveTime takes them × 1000000, so 2147 s still fits 32 bits. Depth is
    // held between 1 and 127. The -1 left in the other field shows that st does not touch
    // depthLimit and sd does not touch moveTime.
    const Case cases[] = {
        {"st 10", ModeMoveTime, 10000000, -1},
        {"st 0", ModeMoveTime, 0, -1},
        {"st -3", ModeMoveTime, 0, -1},
        {"st 2148", ModeMoveTime, 0, -1},  // 2148000000 overflows 32 bits: negative, so 0
        {"st 2147", ModeMoveTime, 2147000000, -1},
        {"sd 0", ModeFixedDepth, -1, 1},
        {"sd -7", ModeFixedDepth, -1, 1},
        {"sd 8", ModeFixedDepth, -1, 8},
        {"sd 127", ModeFixedDepth, -1, 127},
        {"sd 500", ModeFixedDepth, -1, 127},
    };
    for (const Case& c : cases) {
        // -1 marks each field as untouched before the command.
        engine->moveTime = -1;
        engine->depthLimit = -1;
        send(c.line);
        EXPECT_EQ(engine->searchMode, c.mode) << c.line;
        EXPECT_EQ(engine->moveTime, c.moveTime) << c.line;
        EXPECT_EQ(engine->depthLimit, c.depth) << c.line;
    }
}

TEST_F(XboardCommands, ForceRecordsMovesAndGoSearchesForTheSideToMove) {
    // In force mode moves are recorded but nothing is answered.
    EXPECT_EQ(sendAll({"new", "force", "e2e4", "e7e5"}), "");
    EXPECT_EQ(protocol->session.forceMode, 1);
    EXPECT_EQ(engine->gameRecordCount, 2);
    EXPECT_EQ(protocol->session.movesReceived, 2);
    // A depth of 2 keeps the search short.
    send("sd 2");
    const std::string written = send("go");
    EXPECT_EQ(countLines(written, "move "), 1) << written;
    EXPECT_EQ(protocol->session.forceMode, 0);
    // The engine answers for White after e2e4 e7e5, so the record holds three moves and Black is
    // to move.
    EXPECT_EQ(engine->gameRecordCount, 3);
    EXPECT_EQ(engine->board.sideToMove, Black);
    // The answer is the move the engine played.
    char text[MoveTextSize];
    EXPECT_NE(written.find(std::string("move ") + moveToText(engine->lastMove, 0, text) + "\n"),
              std::string::npos);
}

TEST_F(XboardCommands, FirstGoCountsTheMovesAlreadyPlayed) {
    // The twelve moves shuffle knights and push pawns without captures, so 6 full moves are played
    // and White is to move.
    sendAll({"new", "level 40 5 0", "force"});
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "b1c3", "b8c6",
                           "c3b1", "c6b8", "e2e3", "e7e6", "d2d3", "d7d6"};
    for (const char* move : moves) EXPECT_EQ(send(move), "") << move;
    EXPECT_EQ(protocol->session.movesReceived, 12);
    send("sd 1");
    EXPECT_EQ(countLines(send("go"), "move "), 1);
    // Worked: the first go counts the 12 received half-moves as 6 moves, so movesToGo is 40 − 6 =
    // 34.
    EXPECT_EQ(engine->movesToGo, 34);
    EXPECT_EQ(protocol->session.movesLeft, 33);  // counted down after the move
    EXPECT_EQ(protocol->session.clockStarted, 1);

    // Later go commands of the same game do not count again.
    send("force");
    send("h7h6");
    send("go");
    // The second go only counts down once more, from 33 to 32; it does not recount from
    // movesReceived.
    EXPECT_EQ(protocol->session.movesLeft, 32);
}

TEST_F(XboardCommands, MovesLeftCountsDownAndRestartsAfterTheLastMoveOfAControl) {
    struct Case {
        int perControl;
        int left;
        int after;
    };
    // With one move left the count restarts at the control's 40. Otherwise it drops by one. With 0
    // moves per control (the whole game on one clock) the count stays as it is, both at 0 and at
    // 7.
    const Case cases[] = {{40, 1, 40}, {40, 5, 4}, {40, 40, 39}, {0, 0, 0}, {0, 7, 7}};
    for (const Case& c : cases) {
        sendAll({"new", "sd 1", "force", "e2e4"});
        // Set after the setup so that the go reads these values and not the defaults.
        protocol->session.movesPerControl = c.perControl;
        protocol->session.movesLeft = c.left;
        EXPECT_EQ(countLines(send("go"), "move "), 1);
        EXPECT_EQ(protocol->session.movesLeft, c.after) << c.perControl << " " << c.left;
    }
}

TEST_F(XboardCommands, OpponentMoveIsAnsweredWithTheMovesLeftAsMovesToGo) {
    sendAll({"new", "sd 1"});
    // The search that answers an opponent's move takes its movesToGo from movesLeft.
    protocol->session.movesLeft = 17;
    const std::string written = send("e2e4");
    EXPECT_EQ(countLines(written, "move "), 1) << written;
    EXPECT_EQ(engine->movesToGo, 17);
    // The opponent's move and the engine's answer make two records.
    EXPECT_EQ(engine->gameRecordCount, 2);
}

TEST_F(XboardCommands, IllegalAndUnknownMoveLines) {
    // The reply echoes the text exactly as received. O-O is a move line but is illegal at the
    // start, where pieces stand between king and rook.
    EXPECT_EQ(send("e2e5"), "Illegal move: e2e5\n");
    EXPECT_EQ(send("e7e8x"), "Illegal move: e7e8x\n");
    EXPECT_EQ(send("O-O"), "Illegal move: O-O\n");  // castling, blocked here
    EXPECT_EQ(send("O-O-"), "");                    // no castling notation
    EXPECT_EQ(send("e2"), "");                      // too short
    EXPECT_EQ(send("i2i4"), "");                    // not a square
    EXPECT_EQ(engine->gameRecordCount, 0);
    // Only the three lines that look like moves count as received; the other three are dropped
    // silently.
    EXPECT_EQ(protocol->session.movesReceived, 3);
}

TEST_F(XboardCommands, NoAnswerWhenTheMoveMatesOrStalematesTheEngine) {
    struct Case {
        const char* fen;
        const char* move;
    };
    // d8h4 mates White, and b5b6 stalemates the black king on a8; either way the engine has no
    // legal answer.
    const Case cases[] = {
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4"},  // mate
        {"k7/8/8/1Q6/8/8/8/7K w - - 0 1", "b5b6"},                                  // stalemate
    };
    for (const Case& c : cases) {
        sendAll({"new", "sd 1"});
        send(std::string("setboard ") + c.fen);
        // Without a legal answer no move line is sent, and only the opponent's move is recorded.
        EXPECT_EQ(send(c.move), "") << c.move;
        EXPECT_EQ(engine->gameRecordCount, 1) << c.move;
    }
}

TEST_F(XboardCommands, UndoTakesBackOneMoveAndDoesNothingAtTheStart) {
    // The start key is kept so the test can check that undo at the start changes nothing and that
    // two undos return to it.
    const uint64_t startKey = engine->board.key;
    EXPECT_EQ(send("undo"), "");
    EXPECT_EQ(engine->gameRecordCount, 0);
    EXPECT_EQ(engine->board.key, startKey);
    EXPECT_EQ(engine->lastMove, 0u);

    sendAll({"force", "e2e4", "e7e5"});
    const Move first = engine->gameRecord[0].move;
    send("undo");
    EXPECT_EQ(engine->gameRecordCount, 1);
    // The key history shrinks along with the record.
    EXPECT_EQ(engine->keyHistoryCount, 1);
    // lastMove falls back to the move of the record that remains.
    EXPECT_EQ(engine->lastMove, first);
    send("undo");
    EXPECT_EQ(engine->board.key, startKey);
    EXPECT_EQ(engine->lastMove, 0u);
    EXPECT_EQ(fen(), StartFen);
}

TEST_F(XboardCommands, NewResetsTheGame) {
    // Builds up non-default state: pondering on, an answered move, a ponder guess in expectedMove,
    // and a changed level. The ponder search ends by itself at depth 2 and takes its guess back,
    // so two records remain.
    sendAll({"hard", "sd 2", "force", "e2e4", "go", "level 10 1 0"});
    EXPECT_EQ(engine->gameRecordCount, 2);
    EXPECT_NE(protocol->session.expectedMove, 0u);
    // "new" also turns pondering off in both the session and the Engine.
    EXPECT_EQ(sendAll({"new"}), "");
    EXPECT_EQ(fen(), StartFen);
    EXPECT_EQ(protocol->session.movesLeft, 40);
    EXPECT_EQ(protocol->session.movesPerControl, 40);
    EXPECT_EQ(engine->movesToGo, 40);
    EXPECT_EQ(protocol->session.movesReceived, 0);
    EXPECT_EQ(protocol->session.clockStarted, 0);
    EXPECT_EQ(protocol->session.forceMode, 0);
    EXPECT_EQ(protocol->session.ponderOption, 0);
    EXPECT_EQ(engine->ponderEnabled, 0);
    EXPECT_EQ(protocol->session.expectedMove, 0u);
    EXPECT_EQ(protocol->session.infiniteSearch, 0);
}

TEST_F(XboardCommands, EasyAndHardSwitchPondering) {
    // "hard" turns on both the Engine's pondering and the session's option.
    send("hard");
    EXPECT_EQ(engine->ponderEnabled, 1);
    EXPECT_EQ(protocol->session.ponderOption, 1);
    protocol->session.expectedMove = 5;
    // "easy" clears the option and any pending guess but leaves the Engine's flag set.
    send("easy");
    EXPECT_EQ(protocol->session.ponderOption, 0);
    EXPECT_EQ(protocol->session.expectedMove, 0u);
    EXPECT_EQ(engine->ponderEnabled, 1);  // stays
}

TEST_F(XboardCommands, SmallCommandsAndTheirExactAnswers) {
    struct Case {
        const char* line;
        const char* answer;
    };
    // A nullptr answer is not compared here, because the hash key line is checked after the loop.
    // Commands are case-sensitive, so "Ping 7" gets no pong. Several commands are accepted without
    // any answer.
    const Case cases[] = {
        {"ping 7", "pong 7\n"},
        {"ping -2", "pong -2\n"},
        {"printHashKey", nullptr},
        {"printFEN", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0\n"},
        {"accepted setboard", ""},
        {"#", ""},
        {".", ""},
        {"computer", ""},
        {"result 1-0 {White mates}", ""},
        {"random", ""},
        {"variant fischerandom", ""},
        {"Ping 7", ""},
    };
    for (const Case& c : cases) {
        const std::string written = send(c.line);
        if (c.answer != nullptr) {
            EXPECT_EQ(written, c.answer) << c.line;
        }
    }
    char key[32];
    // The key is printed as 16 zero-padded lowercase hex digits and a newline.
    std::snprintf(key, sizeof key, "%016llx\n", static_cast<unsigned long long>(engine->board.key));
    EXPECT_EQ(send("printHashKey"), key);
    // A lazy evaluation over the full window, printed in pawns with two decimals: a score of 25
    // gives "eval = 0.25".
    const int score = engine->evaluator.evaluateLazy(engine->board, -32000, 32000);
    char eval[64];
    std::snprintf(eval, sizeof eval, "eval = %.2f\n", score * 0.01);
    EXPECT_EQ(send("eval"), eval);
}

TEST_F(XboardCommands, PerftFamilyCountsTheCurrentPosition) {
    // From the start there are 20 moves and 400 positions at depth 2; only the presence of these
    // counts in the output is checked.
    EXPECT_NE(send("perft 2").find("400"), std::string::npos);
    EXPECT_NE(send("divide 1").find("20"), std::string::npos);
    EXPECT_NE(send("perftd 2").find("400"), std::string::npos);
}

// "cores N" sets the threads of the search, held between 1 and the most
// supported; a search then plays with them.
TEST_F(XboardCommands, CoresSetsTheThreadsOfTheSearch) {
    struct Case {
        const char* line;
        int threads;
    };
    // Zero and negative counts become one thread.
    for (const Case& c : {Case{"cores 3", 3}, Case{"cores 0", 1}, Case{"cores -4", 1}, Case{"cores 2", 2}}) {
        EXPECT_EQ(send(c.line), "") << c.line;
        EXPECT_EQ(engine->threadCount(), c.threads) << c.line;
    }
    send("sd 6");
    // A search with the two threads left by the last case must still play a move.
    EXPECT_NE(send("go").find("move "), std::string::npos);
}

TEST_F(XboardCommands, OptionClearHashEmptiesTheTable) {
    const uint64_t key = engine->board.key;
    // The option name is matched regardless of case.
    const char* lines[] = {"option Clear Hash", "option clear hash"};
    for (const char* line : lines) {
        // An entry is stored at the current key so the test can see whether the option removed it.
        engine->tt.store(key, legalMove("e2e4"), 10, 8, 0, BoundExact);
        ASSERT_NE(engine->tt.probe(key), nullptr);
        send(line);
        EXPECT_EQ(engine->tt.probe(key), nullptr) << line;
    }
    // Near-miss names and another option leave the entry in place.
    for (const char* line : {"option ClearHash", "option Clear Hashes", "option Hash Clear", "option Hash=1"}) {
        engine->tt.store(key, legalMove("e2e4"), 10, 8, 0, BoundExact);
        send(line);
        EXPECT_NE(engine->tt.probe(key), nullptr) << line;
    }
}

TEST_F(XboardCommands, SetboardAcceptsAPositionAndKeepsItOnARejectedOne) {
    int result = -1;
    // A result of 1 means the session goes on. fen() prints the fullmove number as 0, whatever the
    // setboard gave.
    EXPECT_EQ(send("setboard 8/8/8/8/8/8/8/K6k b - - 0 1", &result), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(fen(), "8/8/8/8/8/8/8/K6k b - - 0 0");
    for (const char* bad :
         {"setboard 8/8/8/X/8/8/8/K6k w - - 0 1", "setboard ", "setboard 8/8/8/8/8/8/8/K6k x - - 0 1"}) {
        EXPECT_EQ(send(bad, &result), "tellusererror Illegal position\n") << bad;
        EXPECT_EQ(result, 1) << bad;                             // the session goes on
        EXPECT_EQ(fen(), "8/8/8/8/8/8/8/K6k b - - 0 0") << bad;  // the position stays
    }
}

TEST_F(XboardCommands, QuitEndsTheProgramAndSwitchesPonderingOff) {
    send("hard");
    int result = -1;
    // Quit returns 0 to end the loop and turns pondering off first.
    EXPECT_EQ(send("quit", &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(protocol->session.ponderOption, 0);
    EXPECT_EQ(engine->ponderEnabled, 0);
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

TEST_F(XboardCommands, ThinkingLinesFollowPostAndNopost) {
    // e7e5 is built directly because, with White to move, it is not legal from the board.
    const Move pv[] = {legalMove("e2e4"), buildMove(E7, E5, Pawn)};
    struct Case {
        int depth;
        int score;
        double micros;
        uint64_t nodes;
        int length;
        const char* line;
    };
    // Time is in microseconds, reported in truncated centiseconds: 1234567 gives 123 and 29999
    // gives 2. Mates are counted from 32000: -31990 is 10 plies, so 5 moves, reported as -100005;
    // 31999 is 1 ply, reported as 100001. An empty PV leaves the trailing space.
    const Case cases[] = {
        {5, 31, 1234567.0, 42, 2, "5 31 123 42 e2e4 e7e5\n"},
        {12, -31990, 99.0, 0, 1, "12 -100005 0 0 e2e4\n"},  // mated in 5 moves
        {1, 31999, 29999.0, 7, 0, "1 100001 2 7 \n"},       // mate in 1 move
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        // reportPv and reportMultiPv print the same line for the same data, so each case expects
        // the line twice.
        protocol->output.reportPv(c.depth, c.score, pv, c.length, c.nodes, c.micros, 3, 0);
        protocol->output.reportMultiPv(2, c.depth, c.score, pv, c.length, c.nodes, c.micros, 3, 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.line) + c.line);
    }
    // nopost silences both kinds of report.
    send("nopost");
    testing::internal::CaptureStdout();
    protocol->output.reportPv(5, 31, pv, 2, 42, 1.0, 3, 0);
    protocol->output.reportMultiPv(1, 5, 31, pv, 2, 42, 1.0, 3, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    send("post");
    testing::internal::CaptureStdout();
    // 1 µs rounds down to 0 centiseconds.
    protocol->output.reportPv(5, 31, pv, 2, 42, 1.0, 3, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "5 31 0 42 e2e4 e7e5\n");
}

TEST_F(XboardCommands, ReportStringIsSentUnchanged) {
    testing::internal::CaptureStdout();
    protocol->output.reportString("Illegal move: e2e5");
    // These reports print nothing in XBoard; only the string reaches the output.
    protocol->output.reportHashFull(500);
    protocol->output.reportDepth(3);
    protocol->output.reportCurrentMove(legalMove("e2e4"), 1);
    protocol->output.reportRootScore(20);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Illegal move: e2e5\n");
}

TEST_F(XboardCommands, BestMoveWithHintQueuesAPonderSearchOnThePredictedReply) {
    send("hard");
    send("force");
    send("e2e4");  // as if the engine had played it
    engine->lastMove = engine->gameRecord[0].move;
    engine->ponderMove = legalMove("e7e5");
    testing::internal::CaptureStdout();
    // A normal end sends the move and the hint, then plays the guess and queues a ponder search on
    // it.
    protocol->finishSearch(StopNormal);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "move e2e4\nHint: e7e5\n");
    EXPECT_EQ(protocol->session.expectedMove, engine->ponderMove);
    EXPECT_EQ(protocol->session.ponderSearch, 1);
    EXPECT_EQ(protocol->pendingSearch, XboardPonderSearch);
    EXPECT_EQ(engine->gameRecordCount, 2);  // the guess is on the board
}

TEST_F(XboardCommands, BestMoveWithoutALegalPredictionSendsNoHint) {
    send("hard");
    send("force");
    send("e2e4");
    engine->lastMove = engine->gameRecord[0].move;
    // A null move, a move already played, and a white move with Black to move: none is legal, so
    // none is given as a hint.
    for (Move stale : {Move{0}, buildMove(E2, E4, Pawn), buildMove(G1, F3, Knight)}) {
        engine->ponderMove = stale;
        testing::internal::CaptureStdout();
        protocol->finishSearch(StopNormal);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "move e2e4\n");
        EXPECT_EQ(protocol->session.expectedMove, 0u);
        EXPECT_EQ(protocol->session.ponderSearch, 0);
        EXPECT_EQ(protocol->pendingSearch, XboardNoSearch);
        // The guess is not played, so the record keeps only e2e4.
        EXPECT_EQ(engine->gameRecordCount, 1);
    }
}

TEST_F(XboardCommands, BestMoveWithoutPonderingSendsOnlyTheMove) {
    send("force");
    send("e2e4");
    engine->lastMove = engine->gameRecord[0].move;
    // A legal guess is ignored while pondering is off.
    engine->ponderMove = legalMove("e7e5");
    testing::internal::CaptureStdout();
    protocol->finishSearch(StopNormal);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "move e2e4\n");
    EXPECT_EQ(protocol->session.expectedMove, 0u);
}

TEST_F(XboardCommands, AbortedSearchesSendNothing) {
    // A new game requested during the search is carried out here.
    sendAll({"force", "e2e4"});
    // A pending new game and a low movesLeft show that the reset happens inside finishSearch: the
    // record empties and the count returns to 40.
    protocol->session.newGamePending = 1;
    protocol->session.movesLeft = 3;
    testing::internal::CaptureStdout();
    protocol->finishSearch(StopAborted);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(protocol->session.newGamePending, 0);
    EXPECT_EQ(engine->gameRecordCount, 0);
    EXPECT_EQ(protocol->session.movesLeft, 40);

    // The end of an analysis.
    protocol->session.infiniteSearch = 1;
    testing::internal::CaptureStdout();
    protocol->finishSearch(StopAborted);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(protocol->session.infiniteSearch, 0);

    // A game search aborted (result, quit): nothing was played, nothing is said.
    engine->lastMove = legalMove("e2e4");
    testing::internal::CaptureStdout();
    protocol->finishSearch(StopAborted);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(XboardCommands, StoppedPonderSearchPlaysTheKeptReplyOrWaits) {
    send("hard");
    sendAll({"force", "e2e4"});
    // Force mode was set by the setup, so it is cleared here by hand to let a move be answered.
    protocol->session.forceMode = 0;
    protocol->session.ponderSearch = 1;
    // Stopped without a kept reply (by a command, or ended by itself): wait.
    testing::internal::CaptureStdout();
    // With no kept reply the ponder flag stays set and no search is queued.
    protocol->finishSearch(StopPondering);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(engine->gameRecordCount, 1);
    EXPECT_EQ(protocol->pendingSearch, XboardNoSearch);
    EXPECT_EQ(protocol->session.ponderSearch, 1);

    // Stopped by the opponent's other reply: it is played and answered.
    std::strcpy(protocol->session.opponentMoveText, "c7c5");
    protocol->session.opponentMoveKept = 1;
    protocol->finishSearch(StopPondering);
    // Only c7c5 is added here; the normal search that answers it is queued, not run.
    EXPECT_EQ(engine->gameRecordCount, 2);
    EXPECT_EQ(protocol->session.ponderSearch, 0);
    EXPECT_EQ(protocol->pendingSearch, XboardNormalSearch);
    EXPECT_EQ(protocol->session.opponentMoveKept, 0);
}

// The ponder searches of these tests run to depth 2 (sd 2) and so end by
// themselves: they take the guess back and wait for the opponent's move.
TEST_F(XboardCommands, OpponentMoveAfterAFinishedPonderSearch) {
    // e7e5 matches the guess and c7c5 does not; both must end in the same state.
    for (const char* reply : {"e7e5", "c7c5"}) {
        sendAll({"new", "hard", "sd 2", "force", "e2e4"});
        protocol->session.forceMode = 0;
        protocol->session.ponderSearch = 1;
        protocol->session.expectedMove = legalMove("e7e5");
        // movesLeft 9 and movesToGo 40 differ, so the result shows which one the searches used.
        // The answer counts movesLeft down to 8, and the ponder search after it sets movesToGo to
        // 8.
        protocol->session.movesLeft = 9;
        engine->movesToGo = 40;
        const std::string written = send(reply);
        // Each search, the ponder search after the answer too, budgets for
        // the moves left in the control.
        EXPECT_EQ(protocol->session.movesLeft, 8) << reply;
        EXPECT_EQ(engine->movesToGo, 8) << reply;
        EXPECT_EQ(countLines(written, "move "), 1) << reply << written;
        EXPECT_EQ(countLines(written, "Hint: "), 1) << reply << written;
        // The reply and the answer are played; the new guess was taken back.
        ASSERT_EQ(engine->gameRecordCount, 3) << reply;
        char text[MoveTextSize];
        EXPECT_STREQ(moveToText(engine->gameRecord[1].move, 0, text), reply);
        EXPECT_EQ(protocol->session.ponderSearch, 1) << reply;
        EXPECT_NE(protocol->session.expectedMove, 0u) << reply;
    }
}

TEST_F(XboardCommands, PredictionCountsOnlyWithTheSamePromotion) {
    // The white pawn on e7 can promote on e8.
    const std::string setup = "setboard 8/4P3/8/8/8/8/k7/7K w - - 0 1";
    sendAll({"new", "hard", "sd 1", setup});
    protocol->session.ponderSearch = 1;
    protocol->session.expectedMove = legalMove("e7e8q");
    ASSERT_NE(protocol->session.expectedMove, 0u);
    // A promotion to another piece than the guess is played as sent, here as a knight.
    send("e7e8n");
    ASSERT_GE(engine->gameRecordCount, 1);
    EXPECT_EQ(movePromotion(engine->gameRecord[0].move), Knight);

    sendAll({"new", "hard", "sd 1", setup});
    protocol->session.ponderSearch = 1;
    protocol->session.expectedMove = legalMove("e7e8q");
    // A promotion without a piece is illegal and is not matched to the queen guess.
    EXPECT_EQ(send("e7e8"), "Illegal move: e7e8\n");
    EXPECT_EQ(engine->gameRecordCount, 0);
}

TEST_F(XboardCommands, LongMoveLineKeptWithoutOverflow) {
    sendAll({"new", "hard", "sd 1", "force", "e2e4"});
    protocol->session.forceMode = 0;
    protocol->session.ponderSearch = 1;
    protocol->session.expectedMove = legalMove("e7e5");
    // A 304-character line. The kept text is cut to 7 characters, and the move is read from the
    // first four.
    const std::string longLine = "c7c5" + std::string(300, 'x');
    EXPECT_EQ(countLines(send(longLine), "move "), 1);
    EXPECT_STREQ(protocol->session.opponentMoveText, "c7c5xxx");
    char text[MoveTextSize];
    EXPECT_STREQ(moveToText(engine->gameRecord[1].move, 0, text), "c7c5");
}

TEST_F(XboardCommands, ExitRestoresTheSearchModeOfThePlay) {
    // "st 1" puts play in move-time mode, which exit must bring back.
    sendAll({"new", "st 1", "force"});
    // An analysis search ends only by a command from the input, which this
    // fixture never delivers, so only the state is set up here.
    protocol->session.analyzeMode = 1;
    protocol->session.modeBeforeAnalysis = ModeMoveTime;
    engine->searchMode = ModeInfinite;
    // exit restores the saved mode and clears analysis and infinite search.
    send("exit");
    EXPECT_EQ(protocol->session.analyzeMode, 0);
    EXPECT_EQ(engine->searchMode, ModeMoveTime);
    EXPECT_EQ(protocol->session.infiniteSearch, 0);
}

TEST(XboardHelpers, MoveLinesAreFourSquareCharactersOrCastling) {
    struct Case {
        const char* line;
        int move;
    };
    // A move line is four lowercase square characters (files a to h, ranks 1 to 8), and anything
    // after them is ignored. Castling is an exact O-O or O-O-O, optionally followed by a single +
    // or #; the digit 0 is not accepted.
    const Case cases[] = {{"e2e4", 1}, {"a1h8", 1},  {"e7e8q", 1}, {"e2e4 junk", 1}, {"h8a1", 1},
                          {"e2e", 0},  {"", 0},      {"i2e4", 0},  {"e9e4", 0},      {"e2E4", 0},
                          {"O-O", 1},  {"O-O-O", 1}, {"O-O+", 1},  {"O-O-O#", 1},    {"O-O-", 0},
                          {"O-Ox", 0}, {"O-O++", 0}, {"0-0", 0},   {"e0e4", 0},      {"ping", 0}};
    for (const Case& c : cases) EXPECT_EQ(isMoveLine(c.line), c.move) << c.line;
}

TEST(XboardHelpers, ParseLevelFields) {
    struct Case {
        const char* text;
        int ok;
        int moves;
        unsigned base;
        int increment;
    };
    // The base is in milliseconds, with minutes or minutes:seconds; the increment is in seconds
    // and may be left out. "40 0:05 0.1" gives 5000 ms and 100 ms. A negative move count fails.
    const Case cases[] = {
        {"40 5 0", 1, 40, 300000, 0},
        {"0 2:30 12", 1, 0, 150000, 12000},
        {"0 1 0.5", 1, 0, 60000, 500},
        {"40 5", 1, 40, 300000, 0},
        {"40 0:05 0.1", 1, 40, 5000, 100},
        {"40", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"40 x 0", 0, 0, 0, 0},
        {"40 5: 0", 0, 0, 0, 0},
        {"40 5:x 0", 0, 0, 0, 0},
        {"-1 5 0", 0, 0, 0, 0},
        // Increments beyond an int of milliseconds (found by fuzzing) are
        // capped at a day; negative ones count as none.
        {"40 5 4444444", 1, 40, 300000, 86400000},
        {"40 5 -3", 1, 40, 300000, 0},
    };
    for (const Case& c : cases) {
        // Marker values show which outputs the parser writes.
        int moves = -1;
        unsigned base = 1;
        int increment = -1;
        EXPECT_EQ(parseLevel(c.text, moves, base, increment), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(moves, c.moves) << c.text;
            EXPECT_EQ(base, c.base) << c.text;
            EXPECT_EQ(increment, c.increment) << c.text;
        } else {
            // A failed parse leaves moves as it was.
            EXPECT_EQ(moves, -1) << c.text;
        }
    }
}

}  // namespace
