// XBoard conversations with the real binary through pipes: what the engine
// answers, in which order, and that its board stays the game's board (checked
// against a reference board after pondering, analysis and interruptions).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "search/tablebase.h"
#include "xboard_session.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

int countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    int count = 0;
    for (const std::string& line : lines) count += startsWith(line, prefix) ? 1 : 0;
    return count;
}

// The game as the GUI sees it: every move sent or received is played here
// too, and the engine's printFEN must match.
class ReferenceGame {
public:
    ReferenceGame() {
        initBoardTables();
        board.setStartPosition();
    }

    bool setFen(const char* fen) {
        plies = 0;
        return setBoardFromFen(board, fen) == 1;
    }

    // Plays the move with this coordinate text; false when it is not legal.
    bool play(const std::string& text) {
        const Move move = find(text);
        if (move == 0) return false;
        UndoInfo undo;
        makeMove(board, move, undo);
        history.push_back({move, undo});
        ++plies;
        return true;
    }

    void takeBack() {
        if (history.empty()) return;
        unmakeMove(board, history.back().first, history.back().second);
        history.pop_back();
        --plies;
    }

    Move find(const std::string& text) {
        MoveEntry moves[MaxMoves];
        const int count = generateLegalMoves(board, moves, isInCheck(board));
        for (int i = 0; i < count; ++i) {
            char moveText[MoveTextSize];
            if (text == moveToText(moves[i].move, 0, moveText)) return moves[i].move;
        }
        return 0;
    }

    // Some legal move other than `avoid`, chosen by `seed`; empty when none.
    std::string otherMove(const std::string& avoid, unsigned seed) {
        MoveEntry moves[MaxMoves];
        const int count = generateLegalMoves(board, moves, isInCheck(board));
        for (int k = 0; k < count; ++k) {
            char moveText[MoveTextSize];
            moveToText(moves[(seed + static_cast<unsigned>(k)) % static_cast<unsigned>(count)].move, 0, moveText);
            if (avoid != moveText) return moveText;
        }
        return "";
    }

    int legalMoveCount() {
        MoveEntry moves[MaxMoves];
        return generateLegalMoves(board, moves, isInCheck(board));
    }

    std::string fen() const {
        char text[FenBufferSize];
        boardToFen(board, plies, text);
        return text;
    }

    Board board;
    int plies = 0;
    std::vector<std::pair<Move, UndoInfo>> history;
};

class XboardSessionTest : public ::testing::Test {
protected:
    // Starts the protocol and reads the features.
    void start(XboardSession& session) { ASSERT_TRUE(startXboardProtocol(session)) << transcriptText(session); }

    // Waits for the engine's move and plays it on the reference board.
    static std::string awaitMove(XboardSession& session, ReferenceGame& game, double timeout = 30.0) {
        bool found = false;
        const std::vector<std::string> lines = session.readUntil("move ", timeout, &found);
        EXPECT_TRUE(found) << transcriptText(session);
        const std::string move = found ? lines.back().substr(5) : "";
        EXPECT_TRUE(found && game.play(move)) << "engine move " << move << "\n" << transcriptText(session);
        return move;
    }
};

TEST_F(XboardSessionTest, ProtoverAnswersWithTheFeatures) {
    XboardSession session;
    session.sendAll({"xboard", "protover 2"});
    const std::vector<std::string> lines = session.readUntil("feature done=1", 10.0);
    std::vector<std::string> expected = {
        std::string("Vexlor 1.9.1 (") + (sizeof(void*) == 8 ? "64 bits" : "32 bits") + ") by Dravonne",
        std::string("feature myname=\"Vexlor 1.9.1 ") + (sizeof(void*) == 8 ? "64 bits" : "32 bits") + "\"",
        "feature setboard=1",
        "feature analyze=1",
        "feature ping=1",
        "feature draw=0",
        "feature sigint=0",
        "feature sigterm=0",
        "feature colors=0",
        "feature variants=\"normal,fischerandom\"",
        "feature option=\"Clear Hash -button\"",
        "feature smp=1",
        "feature memory=1",
        "feature done=1",
    };
    // Builds that can probe Syzygy tables say so before the end.
    if (tablebasesBuiltIn()) expected.insert(expected.end() - 1, "feature egt=\"syzygy\"");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(session.quit(), 1);
}

TEST_F(XboardSessionTest, TimeControlsLeadToAMove) {
    struct Case {
        std::vector<std::string> setup;
    };
    const Case cases[] = {
        {{"level 40 5 0", "time 200", "otim 1000"}},
        {{"level 0 1 0.5", "time 100", "otim 100"}},
        {{"level 0 0:03 0", "time 300", "otim 300"}},
        {{"st 0"}},
        {{"sd 0"}},
        {{"sd 500", "st 1"}},
    };
    for (const Case& c : cases) {
        XboardSession session;
        start(session);
        ReferenceGame game;
        session.send("new");
        session.sendAll(c.setup);
        session.send("go");
        awaitMove(session, game);
        EXPECT_EQ(engineFen(session), game.fen()) << c.setup[0];
        EXPECT_EQ(session.quit(), 1);
    }
}

TEST_F(XboardSessionTest, DepthLimitShowsInTheThinkingLines) {
    struct Case {
        const char* line;
        int depth;
    };
    for (const Case& c : {Case{"sd 0", 1}, Case{"sd 1", 1}, Case{"sd 3", 3}}) {
        XboardSession session;
        start(session);
        session.sendAll({"new", c.line, "post", "go"});
        bool found = false;
        const std::vector<std::string> lines = session.readUntil("move ", 20.0, &found);
        ASSERT_TRUE(found) << transcriptText(session);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(std::atoi(lines[lines.size() - 2].c_str()), c.depth) << transcriptText(session);
        session.quit();
    }
}

TEST_F(XboardSessionTest, ForceRecordsMovesAndGoAnswers) {
    XboardSession session;
    start(session);
    ReferenceGame game;
    session.sendAll({"new", "force", "e2e4", "e7e5"});
    game.play("e2e4");
    game.play("e7e5");
    EXPECT_TRUE(session.sync().empty()) << transcriptText(session);  // no search, no answer
    EXPECT_EQ(engineFen(session), game.fen());
    session.sendAll({"sd 2", "go"});
    awaitMove(session, game);
    EXPECT_EQ(engineFen(session), game.fen());
    // Force mode ended with go: the next opponent move is answered.
    const std::string reply = game.otherMove("", 3);
    session.send(reply);
    game.play(reply);
    awaitMove(session, game);
    EXPECT_EQ(engineFen(session), game.fen());
    EXPECT_EQ(session.quit(), 1);
}

TEST_F(XboardSessionTest, NoAnswerToMateOrStalemate) {
    struct Case {
        const char* fen;
        const char* move;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4"},
        {"k7/8/8/1Q6/8/8/8/7K w - - 0 1", "b5b6"},
    };
    for (const Case& c : cases) {
        XboardSession session;
        start(session);
        session.sendAll({"new", "hard", "st 1", std::string("setboard ") + c.fen, c.move});
        const std::vector<std::string> lines = session.sync();
        EXPECT_EQ(countStarting(lines, "move "), 0) << transcriptText(session);
        EXPECT_EQ(countStarting(lines, "Illegal"), 0) << transcriptText(session);
        ReferenceGame game;
        game.setFen(c.fen);
        game.play(c.move);
        EXPECT_EQ(engineFen(session), game.fen());
        EXPECT_EQ(session.quit(), 1);
    }
}

// With pondering on: the move, then the hint, then silence while the engine
// ponders; the predicted reply turns the ponder search into the real one,
// another reply stops it, takes the guess back and searches the real move.
TEST_F(XboardSessionTest, PonderingOnThePredictedReply) {
    XboardSession session;
    start(session);
    ReferenceGame game;
    session.sendAll({"new", "hard", "nopost", "st 0", "go"});
    for (int round = 0; round < 6; ++round) {
        awaitMove(session, game);
        bool found = false;
        const std::vector<std::string> hint = session.readUntil("Hint: ", 10.0, &found);
        ASSERT_TRUE(found) << transcriptText(session);
        ASSERT_EQ(hint.size(), 1u) << transcriptText(session);  // right after the move
        const std::string predicted = hint.back().substr(6);
        EXPECT_NE(game.find(predicted), 0u) << predicted;
        // Silence while pondering; commands are still answered.
        EXPECT_TRUE(session.sync().empty()) << transcriptText(session);
        session.sendAll({"time 6000", "otim 6000"});
        const std::string reply =
            round % 2 == 0 ? predicted : game.otherMove(predicted, static_cast<unsigned>(round));
        ASSERT_FALSE(reply.empty());
        session.send(reply);
        ASSERT_TRUE(game.play(reply));
    }
    awaitMove(session, game);
    session.readUntil("Hint: ", 10.0);
    session.send("force");
    EXPECT_EQ(engineFen(session), game.fen()) << transcriptText(session);
    EXPECT_EQ(session.quit(), 1);
}

TEST_F(XboardSessionTest, LongMoveLineDuringPonderingIsHandled) {
    XboardSession session;
    start(session);
    ReferenceGame game;
    session.sendAll({"new", "hard", "nopost", "st 0", "go"});
    awaitMove(session, game);
    bool found = false;
    const std::string predicted = session.readUntil("Hint: ", 10.0, &found).back().substr(6);
    ASSERT_TRUE(found);
    const std::string reply = game.otherMove(predicted, 1);
    session.send(reply + std::string(5000, 'x'));  // the rest arrives as lines of its own
    game.play(reply);
    awaitMove(session, game);
    session.readUntil("Hint: ", 10.0);
    session.send("force");
    EXPECT_EQ(engineFen(session), game.fen()) << transcriptText(session);
    EXPECT_EQ(session.quit(), 1);
}

TEST_F(XboardSessionTest, ForceDuringPonderingTakesTheGuessBack) {
    XboardSession session;
    start(session);
    ReferenceGame game;
    session.sendAll({"new", "hard", "nopost", "st 0", "go"});
    awaitMove(session, game);
    session.readUntil("Hint: ", 10.0);
    session.send("force");
    // Moves in force mode are recorded without an answer.
    for (int i = 0; i < 4; ++i) {
        const std::string move = game.otherMove("", static_cast<unsigned>(i));
        session.send(move);
        game.play(move);
    }
    const std::vector<std::string> lines = session.sync();
    EXPECT_EQ(countStarting(lines, "move "), 0) << transcriptText(session);
    EXPECT_EQ(engineFen(session), game.fen()) << transcriptText(session);
    EXPECT_EQ(session.quit(), 1);
}

TEST_F(XboardSessionTest, AnalysisFollowsTheGuiAndSendsNoMove) {
    XboardSession session;
    start(session);
    ReferenceGame game;
    session.sendAll({"new", "hard", "force", "post", "analyze"});
    bool found = false;
    session.readUntil("1 ", 10.0, &found);  // thinking lines flow
    EXPECT_TRUE(found) << transcriptText(session);
    // Position changes during the analysis: it goes on with the new position.
    const char* const changes[] = {
        "e2e4", "e7e5", "undo", "g8f6", "new", "d2d4", "setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e3"};
    for (const char* change : changes) {
        session.send(change);
        if (std::strcmp(change, "undo") == 0)
            game.takeBack();
        else if (std::strcmp(change, "new") == 0)
            game = ReferenceGame();
        else if (startsWith(change, "setboard "))
            game.setFen(change + 9);
        else
            game.play(change);
        if (std::strcmp(change, "new") == 0) session.sendAll({"force", "analyze"});  // new ends analysis mode
        EXPECT_EQ(countStarting(session.sync(), "move "), 0) << transcriptText(session);
    }
    // Still analysing: thinking lines go on.
    session.readUntil("", 10.0, &found);
    EXPECT_TRUE(found) << transcriptText(session);
    session.send("exit");
    const std::vector<std::string> after = session.sync();
    EXPECT_EQ(countStarting(after, "move "), 0) << transcriptText(session);
    EXPECT_EQ(countStarting(session.collect(0.3), ""), 0) << transcriptText(session);  // the analysis ended
    EXPECT_EQ(engineFen(session), game.fen()) << transcriptText(session);
    // The play goes on with the time control of before the analysis.
    session.sendAll({"sd 2", "go"});
    awaitMove(session, game);
    EXPECT_EQ(session.quit(), 1);
}

TEST_F(XboardSessionTest, NewDuringASearchSendsNoMoveAndResets) {
    XboardSession session;
    start(session);
    session.sendAll({"new", "nopost", "st 30", "force", "e2e4", "go"});
    session.collect(0.3);
    session.send("new");
    const std::vector<std::string> lines = session.sync();
    EXPECT_EQ(countStarting(lines, "move "), 0) << transcriptText(session);
    EXPECT_EQ(engineFen(session), ReferenceGame().fen());
    EXPECT_EQ(session.quit(), 1);
}

TEST_F(XboardSessionTest, MovesDuringTheEnginesOwnSearchWaitForIt) {
    // A GUI error: the opponent moves while the engine thinks on its move.
    // The search is given up and the move answered; the boards agree.
    XboardSession session;
    start(session);
    ReferenceGame game;
    session.sendAll({"new", "nopost", "st 30", "force", "e2e4", "go"});
    game.play("e2e4");
    session.collect(0.3);
    session.send("st 0");  // for the next search; the running one keeps its budget
    session.send("e7e5");
    game.play("e7e5");
    awaitMove(session, game);
    EXPECT_EQ(engineFen(session), game.fen()) << transcriptText(session);
    EXPECT_EQ(session.quit(), 1);
}

// Commands for later searches that arrive while the engine thinks on its
// own move: the running search keeps its limits and still moves, and a
// ping sent behind them is answered after the move.
TEST_F(XboardSessionTest, SettingsDuringTheEnginesOwnSearchApplyAfterIt) {
    const char* const lines[] = {"sd 99", "st 1000", "level 0 60 0", "cores 2", "memory 2", "easy"};
    for (const char* line : lines) {
        XboardSession session;
        start(session);
        ReferenceGame game;
        session.sendAll({"new", "nopost", "hard", "st 2", "force", "e2e4", "go"});
        game.play("e2e4");
        session.collect(0.3);
        const double sent = XboardSession::now();
        session.sendAll({line, "ping 7"});
        bool found = false;
        const std::vector<std::string> answer = session.readUntil("pong 7", 30.0, &found);
        const double waited = XboardSession::now() - sent;
        EXPECT_TRUE(found) << line << "\n" << transcriptText(session);
        ASSERT_EQ(countStarting(answer, "move "), 1) << line << "\n" << transcriptText(session);
        EXPECT_TRUE(startsWith(answer.front(), "move ")) << line << "\n" << transcriptText(session);
        // The 2 s budget ran out; it was neither cut short nor lost.
        EXPECT_GT(waited, 1.0) << line;
        EXPECT_LT(waited, 15.0) << line;
        EXPECT_TRUE(game.play(answer.front().substr(5))) << line;
        EXPECT_EQ(session.quit(), 1) << line;
    }
}

// The thread count and the table size change during an analysis: it is
// restarted with them and goes on.
TEST_F(XboardSessionTest, AnalysisGoesOnAfterCoresAndMemory) {
    XboardSession session;
    start(session);
    session.sendAll({"new", "force", "post", "analyze"});
    bool found = false;
    session.readUntil("3 ", 10.0, &found);
    ASSERT_TRUE(found) << transcriptText(session);
    for (const char* line : {"cores 2", "memory 2"}) {
        session.send(line);
        // Thinking lines from a new start of the analysis.
        session.readUntil("1 ", 10.0, &found);
        EXPECT_TRUE(found) << line << "\n" << transcriptText(session);
        session.readUntil("3 ", 10.0, &found);
        EXPECT_TRUE(found) << line << "\n" << transcriptText(session);
    }
    session.send("exit");
    EXPECT_EQ(countStarting(session.sync(), "move "), 0) << transcriptText(session);
    EXPECT_EQ(session.quit(), 1);
}

TEST_F(XboardSessionTest, UndoAtTheStartDoesNothing) {
    XboardSession session;
    start(session);
    session.sendAll({"new", "undo", "undo"});
    EXPECT_TRUE(session.sync().empty());
    EXPECT_EQ(engineFen(session), ReferenceGame().fen());
    EXPECT_EQ(session.quit(), 1);
}

TEST_F(XboardSessionTest, NopostAndPost) {
    XboardSession session;
    start(session);
    ReferenceGame game;
    session.sendAll({"new", "sd 3", "nopost", "force", "go"});
    bool found = false;
    std::vector<std::string> lines = session.readUntil("move ", 20.0, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(lines.size(), 1u) << transcriptText(session);
    session.sendAll({"post", "force", "go"});
    lines = session.readUntil("move ", 20.0, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(lines.size(), 4u) << transcriptText(session);  // depths 1, 2, 3 and the move
    EXPECT_EQ(session.quit(), 1);
}

// A long game with pondering after hundreds of moves given in force mode
// (the game record grows past its first capacity and the key history fills):
// the engine's board stays the game's board. (The stack stays flat too: see
// xboard_stack_test.cpp.)
TEST_F(XboardSessionTest, LongPonderingGameAfterAForcedOpening) {
#ifdef VEXLOR_SLOW_BUILD
    const int answeredMoves = 10;
#else
    const int answeredMoves = 30;
#endif
    XboardSession session;
    start(session);
    ReferenceGame game;
    session.sendAll({"new", "hard", "nopost", "st 0", "force"});
    const char* const shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 600; ++i) {
        session.send(shuffle[i % 4]);
        game.play(shuffle[i % 4]);
    }
    EXPECT_EQ(engineFen(session), game.fen());
    session.send("go");
    for (int move = 0; move < answeredMoves; ++move) {
        awaitMove(session, game);
        if (game.legalMoveCount() == 0) break;
        bool found = false;
        const std::vector<std::string> hint = session.readUntil("Hint: ", 10.0, &found);
        const std::string predicted = found ? hint.back().substr(6) : "";
        // Mostly the predicted reply (the ponder search goes on), sometimes another.
        std::string reply = move % 5 == 4 ? game.otherMove(predicted, static_cast<unsigned>(move)) : predicted;
        if (reply.empty()) reply = game.otherMove("", static_cast<unsigned>(move));
        ASSERT_TRUE(game.play(reply)) << reply << transcriptText(session);
        session.send(reply);
        if (game.legalMoveCount() == 0) break;
    }
    // The answer to the last reply, then the end of pondering.
    if (game.legalMoveCount() > 0) {
        awaitMove(session, game);
        session.readUntil("Hint: ", 10.0);
    }
    session.send("force");
    EXPECT_EQ(engineFen(session), game.fen()) << transcriptText(session);
    EXPECT_EQ(session.quit(), 1);
}

}  // namespace
