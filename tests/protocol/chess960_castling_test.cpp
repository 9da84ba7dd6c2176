// Chess960 castling with the inner of two rooks on one side, over both
// protocols: the position's rights name that rook by its file, the GUI's
// castling move is played with it, and the engine castles with it itself.
#include <string>
#include <vector>

#include "protocol/uci_session.h"
#include "xboard_fixture.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A FEN as the engine writes it back right after reading it: the last field
// counts the moves played since, none yet.
std::string writtenBack(const std::string& fen) { return fen.substr(0, fen.rfind(' ')) + " 0"; }

// A castling move from the GUI, in UCI's king-takes-rook form and in XBoard's
// notation, and the position after it.
struct GuiCastling {
    const char* fen;
    const char* uciMove;
    const char* xboardMove;
    const char* fenAfter;
};

const GuiCastling GuiCastlings[] = {
    // Rooks g1 and h1, the right on g1: king to g1, rook to f1.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQK1RR w G - 0 1", "e1g1", "O-O",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQ1RKR b - - 1 1"},
    {"rr2k3/8/8/8/8/8/8/RR2K3 w Bb - 0 1", "e1b1", "O-O-O", "rr2k3/8/8/8/8/8/8/R1KR4 b b - 1 1"},
    {"4k1rr/6pp/8/8/8/8/6PP/4K1RR b Gg - 0 1", "e8g8", "O-O", "5rkr/6pp/8/8/8/8/6PP/4K1RR w G - 1 1"},
    {"rr2k3/8/8/8/8/8/8/4K3 b b - 0 1", "e8b8", "O-O-O", "r1kr4/8/8/8/8/8/8/4K3 w - - 1 1"},
};

// Castling with the inner rook mates at once and no other move does: the
// outer rook's way is blocked, and the inner rook cannot reach its square
// alone because the king stands there.
struct EngineCastling {
    const char* fen;
    const char* uciMove;
    const char* xboardMove;
};

const EngineCastling EngineCastlings[] = {
    {"4rkr1/4p1p1/8/8/8/8/8/5KRR w G - 0 1", "f1g1", "O-O"},
    {"1rrk4/8/8/8/8/8/2P1P3/2RKR3 b c - 0 1", "d8c8", "O-O-O"},
};

}  // namespace

// The engine binary as a UCI GUI drives it.
TEST(Chess960CastlingUci, GuiMoveCastlesWithTheInnerRook) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("setoption name UCI_Chess960 value true");
    for (const GuiCastling& c : GuiCastlings) {
        game.session.send(std::string("position fen ") + c.fen);
        EXPECT_EQ(game.fen(), writtenBack(c.fen));
        game.session.send(std::string("position fen ") + c.fen + " moves " + c.uciMove);
        EXPECT_EQ(game.fen(), c.fenAfter) << c.fen;
        // The position was read whole, so a search answers with a move.
        const std::string best = game.search("go depth 1");
        EXPECT_TRUE(contains(best, "bestmove ") && !contains(best, "0000")) << c.fen << ": " << best;
    }
    for (const std::string& line : game.session.transcript())
        EXPECT_FALSE(contains(line, "Illegal") || contains(line, "error")) << line;
}

TEST(Chess960CastlingUci, EngineCastlesWithTheInnerRook) {
    UciGame game;
    ASSERT_TRUE(game.ready);
    game.session.send("setoption name UCI_Chess960 value true");
    for (const EngineCastling& c : EngineCastlings) {
        game.session.send(std::string("position fen ") + c.fen);
        std::vector<std::string> info;
        EXPECT_EQ(game.search("go depth 3", &info), std::string("bestmove ") + c.uciMove) << c.fen;
        ASSERT_FALSE(info.empty()) << c.fen;
        EXPECT_TRUE(contains(info.back(), "score mate 1 ")) << c.fen << ": " << info.back();
    }
}

// The XBoard front end in-process, as a GUI drives a fischerandom game.
using Chess960CastlingXboard = XboardFixture;

TEST_F(Chess960CastlingXboard, GuiCastlingNotationCastlesWithTheInnerRook) {
    for (const GuiCastling& c : GuiCastlings) {
        sendAll({"new", "variant fischerandom", "force", std::string("setboard ") + c.fen});
        EXPECT_EQ(send(c.xboardMove), "") << c.fen;
        EXPECT_EQ(fen(), c.fenAfter) << c.fen;
    }
}

TEST_F(Chess960CastlingXboard, EngineCastlesWithTheInnerRook) {
    for (const EngineCastling& c : EngineCastlings) {
        sendAll({"new", "variant fischerandom", "force", std::string("setboard ") + c.fen, "sd 3"});
        const std::string written = send("go");
        EXPECT_TRUE(contains(written, std::string("move ") + c.xboardMove + "\n")) << c.fen << "\n" << written;
    }
}
