// XBoard as real GUIs drive it: the clocks before the first go, Chess960
// games with castling in the GUI's notation, take-backs of a move pair,
// rejected positions, mate scores and the order of pong and move.
#include <cstring>
#include <string>
#include <vector>

#include "xboard_fixture.h"
#include "xboard_session.h"

namespace {

using XboardGui = XboardFixture;

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

int countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    int count = 0;
    for (const std::string& line : lines) count += startsWith(line, prefix) ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------
// Clocks: "time" is the engine's own clock whatever side is to move
// ---------------------------------------------------------------------------

TEST_F(XboardGui, TheEngineSearchesOnItsOwnClock) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // the last one starts the search
        int engineColour;
        float own;
        float opponent;
    };
    const Case cases[] = {
        // cutechess-cli starts every game in force mode and sends the
        // clocks with the engine to move, then go.
        {"force, engine White", {"force", "time 40", "otim 4000", "go"}, White, 400.0f, 40000.0f},
        {"force, engine Black", {"force", "e2e4", "time 40", "otim 4000", "go"}, Black, 400.0f, 40000.0f},
        {"reply to a move", {"time 40", "otim 4000", "e2e4"}, Black, 400.0f, 40000.0f},
        // Without time and otim both players have the base time of level.
        {"level only, engine Black", {"force", "e2e4", "go"}, Black, 1000.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        sendAll({"new", "level 0 0:01 0", "nopost"});
        const std::string written = sendAll(c.lines);
        EXPECT_EQ(countLines(written, "move "), 1) << c.name << "\n" << written;
        // A search does not change the clocks: these are the ones it started with.
        EXPECT_EQ(engine->clock[c.engineColour], c.own) << c.name;
        EXPECT_EQ(engine->clock[flipColor(c.engineColour)], c.opponent) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Chess960
// ---------------------------------------------------------------------------

TEST_F(XboardGui, VariantHoldsForTheGameThatFollowsNew) {
    // The GUI's order: new, variant, then the position.
    EXPECT_EQ(sendAll({"new", "variant fischerandom"}), "");
    EXPECT_EQ(engine->board.chess960, 1);
    send("setboard rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1");
    EXPECT_EQ(engine->board.chess960, 1);
    send("new");
    EXPECT_EQ(engine->board.chess960, 0);  // every game starts as standard chess
    sendAll({"variant fischerandom", "variant normal"});
    EXPECT_EQ(engine->board.chess960, 0);
    send("variant fischerandom");
    EXPECT_EQ(send("variant crazyhouse"), "Error (unsupported variant): crazyhouse\n");
    EXPECT_EQ(engine->board.chess960, 1);
}

TEST_F(XboardGui, CastlingLinesFromTheGuiArePlayed) {
    struct Case {
        const char* variant;
        const char* fen;
        const char* line;
        const char* fenAfter;
        const char* written;
    };
    const char* const Fischer = "r5kr/8/8/8/8/8/8/RK5R w KQkq - 0 1";
    const Case cases[] = {
        {"fischerandom", Fischer, "O-O-O", "r5kr/8/8/8/8/8/8/2KR3R b kq - 1 1", ""},
        {"fischerandom", Fischer, "O-O", "r5kr/8/8/8/8/8/8/R4RK1 b kq - 1 1", ""},
        {"fischerandom", Fischer, "b1a1", "r5kr/8/8/8/8/8/8/2KR3R b kq - 1 1", ""},  // king takes rook
        // With the check sign, as algebraic notation writes it.
        {"fischerandom", "4rkr1/4p1p1/8/8/8/8/8/6KR w K - 0 1", "O-O+", "4rkr1/4p1p1/8/8/8/8/8/5RK1 b - - 1 1",
         ""},
        {"normal", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", ""},
        {"normal", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 0",
         "Illegal move: O-O\n"},
    };
    for (const Case& c : cases) {
        sendAll({"new", std::string("variant ") + c.variant, "force", std::string("setboard ") + c.fen});
        EXPECT_EQ(send(c.line), c.written) << c.fen << " " << c.line;
        EXPECT_EQ(fen(), c.fenAfter) << c.fen << " " << c.line;
    }
    // Black castles too, after White's move.
    sendAll({"new", "variant fischerandom", "force", std::string("setboard ") + Fischer, "O-O-O", "O-O"});
    EXPECT_EQ(fen(), "r4rk1/8/8/8/8/8/8/2KR3R w - - 2 2");
}

// Castling mates at once (the rook cannot reach its square any other way):
// the engine castles, says so in the GUI's notation, and reports the mate.
TEST_F(XboardGui, EngineCastlesInAFischerandomGame) {
    struct Case {
        const char* fen;
        const char* move;
    };
    const Case cases[] = {
        {"4rkr1/4p1p1/8/8/8/8/8/6KR w K - 0 1", "move O-O\n"},
        {"rk6/8/8/8/8/8/2P1P3/2RKR3 b q - 0 1", "move O-O-O\n"},
    };
    for (const Case& c : cases) {
        sendAll({"new", "variant fischerandom", "force", std::string("setboard ") + c.fen, "sd 3", "post"});
        const std::string written = send("go");
        EXPECT_NE(written.find(c.move), std::string::npos) << c.fen << "\n" << written;
        EXPECT_NE(written.find("3 100001 "), std::string::npos) << c.fen << "\n" << written;
        EXPECT_EQ(engine->gameRecordCount, 1) << c.fen;
        EXPECT_TRUE(isCastle(engine->lastMove)) << c.fen;
    }
}

TEST(XboardGuiHelpers, OwnMovesInTheGuisNotation) {
    struct Case {
        Move move;
        int chess960;
        const char* text;
    };
    const Case cases[] = {
        {buildCastle(E1, H1), 0, "e1g1"},  // standard chess stays
        {buildCastle(E8, A8), 0, "e8c8"},     {buildCastle(E1, H1), 1, "O-O"},
        {buildCastle(E8, A8), 1, "O-O-O"},    {buildCastle(G1, H1), 1, "O-O"},
        {buildCastle(B1, A1), 1, "O-O-O"},    {buildCastle(F8, G8), 1, "O-O"},
        {buildDoublePush(E2, E4), 1, "e2e4"}, {buildMove(E7, E8, Pawn, NoPiece, Queen), 1, "e7e8q"},
        {buildMove(E1, F1, King), 1, "e1f1"},
    };
    for (const Case& c : cases) {
        char text[MoveTextSize];
        EXPECT_STREQ(guiMoveText(c.move, c.chess960, text), c.text) << c.text;
    }
}

// ---------------------------------------------------------------------------
// remove: the user takes back a move pair
// ---------------------------------------------------------------------------

TEST_F(XboardGui, RemoveTakesBackTwoPlies) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int plies;      // played by the lines
        int pliesKept;  // after remove
    };
    const Case cases[] = {
        {"three plies", {"force", "e2e4", "e7e5", "g1f3"}, 3, 1},
        {"after the engine's answer", {"sd 1", "e2e4"}, 2, 0},
        {"one ply", {"force", "e2e4"}, 1, 0},
        {"none", {"force"}, 0, 0},
    };
    for (const Case& c : cases) {
        // The game as the lines play it.
        sendAll({"new"});
        sendAll(c.lines);
        ASSERT_EQ(engine->gameRecordCount, c.plies) << c.name;
        std::vector<std::string> moves;
        for (int i = 0; i < c.pliesKept; ++i) {
            char text[MoveTextSize];
            moves.emplace_back(moveToText(engine->gameRecord[i].move, 0, text));
        }
        // The position after the plies that stay, played anew.
        sendAll({"new", "force"});
        sendAll(moves);
        const std::string expected = fen();
        const uint64_t key = engine->board.key;
        const int keys = engine->keyHistoryCount;
        const Move last = engine->lastMove;
        // The game again, and the take-back.
        sendAll({"new"});
        sendAll(c.lines);
        ASSERT_EQ(engine->gameRecordCount, c.plies) << c.name;
        EXPECT_EQ(send("remove"), "") << c.name;
        EXPECT_EQ(fen(), expected) << c.name;
        EXPECT_EQ(engine->board.key, key) << c.name;
        EXPECT_EQ(engine->keyHistoryCount, keys) << c.name;
        EXPECT_EQ(engine->lastMove, last) << c.name;
    }
}

// The prediction made after the engine's move is void once that move is
// taken back: the user's next move is answered as a new move.
TEST_F(XboardGui, RemoveForgetsThePrediction) {
    sendAll({"new", "hard", "sd 2", "e2e4"});  // answered; the ponder search ends by itself
    ASSERT_NE(protocol->session.expectedMove, 0u);
    send("remove");
    EXPECT_EQ(engine->gameRecordCount, 0);
    EXPECT_EQ(protocol->session.expectedMove, 0u);
    EXPECT_EQ(protocol->session.ponderSearch, 0);
    const std::string written = send("d2d4");
    EXPECT_EQ(countLines(written, "move "), 1) << written;
    char text[MoveTextSize];
    ASSERT_GE(engine->gameRecordCount, 2);
    EXPECT_STREQ(moveToText(engine->gameRecord[0].move, 0, text), "d2d4");
}

// ---------------------------------------------------------------------------
// Mate scores in thinking lines
// ---------------------------------------------------------------------------

TEST(XboardGuiHelpers, MateScoresCountMovesToMate) {
    struct Case {
        int score;
        int sent;
    };
    const Case cases[] = {
        {MateScore - 1, 100001},      // mate with the next move
        {MateScore - 3, 100002},      // mate in 2 moves
        {-(MateScore - 2), -100001},  // mated after the opponent's next move
        {-(MateScore - 4), -100002},  // mated in 2 moves
        {MateBound, 100128},          // the farthest mate the search reports
        {-MateBound, -100128},
        {MateBound - 1, MateBound - 1},  // not a mate score: centipawns as they are
        {-(MateBound - 1), -(MateBound - 1)},
        {0, 0},
        {150, 150},
        {-150, -150},
    };
    for (const Case& c : cases) EXPECT_EQ(thinkingScore(c.score), c.sent) << c.score;
}

// ---------------------------------------------------------------------------
// Conversations with the binary
// ---------------------------------------------------------------------------

class XboardGuiSession : public ::testing::Test {
protected:
    // Starts the protocol and reads the features.
    void start(XboardSession& session) { ASSERT_TRUE(startXboardProtocol(session)) << transcriptText(session); }
};

// The GUI's ping during the engine's own search waits for the move; while
// the engine ponders or analyses no move is due and it is answered at once.
TEST_F(XboardGuiSession, PongFollowsTheMoveOfTheRunningSearch) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* waitFor;  // read before the ping is sent
        int moveBeforePong;
    };
    const Case cases[] = {
        {"own search", {"new", "nopost", "st 1", "go"}, nullptr, 1},
        {"own search after a move", {"new", "nopost", "st 1", "e2e4"}, nullptr, 1},
        {"pondering", {"new", "hard", "nopost", "st 0", "go"}, "Hint: ", 0},
        {"analysis", {"new", "force", "post", "analyze"}, "1 ", 0},
    };
    for (const Case& c : cases) {
        XboardSession session;
        start(session);
        session.sendAll(c.lines);
        if (c.waitFor != nullptr) {
            bool found = false;
            session.readUntil(c.waitFor, 10.0, &found);
            ASSERT_TRUE(found) << c.name << "\n" << transcriptText(session);
        }
        session.send("ping 77");
        bool found = false;
        const std::vector<std::string> lines = session.readUntil("pong 77", 20.0, &found);
        ASSERT_TRUE(found) << c.name << "\n" << transcriptText(session);
        EXPECT_EQ(countStarting(lines, "move "), c.moveBeforePong) << c.name << "\n" << transcriptText(session);
        if (c.moveBeforePong) {
            // Right after the move.
            ASSERT_GE(lines.size(), 2u);
            EXPECT_TRUE(startsWith(lines[lines.size() - 2], "move ")) << c.name << "\n" << transcriptText(session);
        }
        session.send("force");
        EXPECT_EQ(session.quit(), 1) << c.name;
    }
}

TEST_F(XboardGuiSession, RejectedSetboardIsReportedAndTheSessionGoesOn) {
    struct Case {
        std::vector<std::string> before;
    };
    const Case cases[] = {
        {{}},
        {{"force", "post", "analyze"}},  // arriving during an analysis
    };
    for (const Case& c : cases) {
        XboardSession session("[Engine]\nLogLevel=127\n");
        start(session);
        session.sendAll({"new", "force", "e2e4"});
        const std::string kept = engineFen(session);
        session.sendAll(c.before);
        session.send("setboard 8/8/8/X/8/8/8/K6k w - - 0 1");
        bool found = false;
        session.readUntil("tellusererror Illegal position", 10.0, &found);
        EXPECT_TRUE(found) << transcriptText(session);
        if (!c.before.empty()) {
            // The analysis of the kept position goes on.
            session.readUntil("1 ", 10.0, &found);
            EXPECT_TRUE(found) << transcriptText(session);
            session.send("exit");
        }
        EXPECT_EQ(engineFen(session), kept) << transcriptText(session);
        // The game goes on.
        session.sendAll({"sd 1", "go"});
        session.readUntil("move ", 10.0, &found);
        EXPECT_TRUE(found) << transcriptText(session);
        EXPECT_EQ(session.quit(), 1);
        const std::string log = session.readFile("logfile.txt");
        EXPECT_NE(log.find("Invalid FEN string : '8/8/8/X/8/8/8/K6k w - - 0 1'"), std::string::npos) << log;
    }
}

// In analysis mode remove, like undo, goes on analysing the position two
// plies back; while the engine ponders it ends the ponder search first.
TEST_F(XboardGuiSession, RemoveDuringAnalysisAndPondering) {
    {
        XboardSession session;
        start(session);
        session.sendAll({"new", "force", "e2e4"});
        const std::string expected = engineFen(session);
        session.sendAll({"post", "analyze", "e7e5", "g1f3"});
        session.collect(0.3);
        session.send("remove");
        EXPECT_EQ(countStarting(session.sync(), "move "), 0) << transcriptText(session);
        // Still analysing: thinking lines go on.
        bool found = false;
        session.readUntil("", 10.0, &found);
        EXPECT_TRUE(found) << transcriptText(session);
        session.send("exit");
        EXPECT_EQ(engineFen(session), expected) << transcriptText(session);
        EXPECT_EQ(session.quit(), 1);
    }
    {
        XboardSession session;
        start(session);
        session.sendAll({"new", "hard", "nopost", "st 0", "e2e4"});
        bool found = false;
        session.readUntil("Hint: ", 10.0, &found);  // the engine ponders
        ASSERT_TRUE(found) << transcriptText(session);
        session.send("remove");
        EXPECT_EQ(countStarting(session.sync(), "move "), 0) << transcriptText(session);
        EXPECT_EQ(engineFen(session), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0")
            << transcriptText(session);
        session.send("d2d4");  // the user's other move is answered
        session.readUntil("move ", 10.0, &found);
        EXPECT_TRUE(found) << transcriptText(session);
        session.send("force");
        EXPECT_EQ(session.quit(), 1);
    }
}

}  // namespace
