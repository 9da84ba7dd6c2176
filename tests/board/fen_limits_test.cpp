// The FEN reader's limits: material that no game can reach is refused, and
// the half-move clock is read whole.
#include <string>

#include "board/perft.h"
#include "board_fixture.h"

// Placements whose material cannot come from the start position by play:
// refused like any other malformed text, leaving the board as it was.
TEST_F(BoardTest, ImpossibleMaterialIsRejected) {
    const char* cases[] = {
        // More than 256 moves for white: overran the move lists.
        "QQQQQQQk/Q6Q/Q6Q/Q6Q/Q6Q/Q1Q4Q/Q2QQ2Q/KQ4QQ w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/3QQ3/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // two queens more, no pawn missing
        "4k3/8/8/8/8/K7/PPPPPPPP/RNBQKBNR w - - 0 1",                   // 17 white pieces (a second king)
        "4k3/pppppppp/3p4/8/8/8/8/4K3 b - - 0 1",                       // nine black pawns
        "4k3/8/8/8/8/8/1PPPPPPP/QQRRRK2 w - - 0 1",                     // two promotions, one pawn missing
        "4k3/8/8/8/8/8/1PPPPPPP/NNNBBBK1 w - - 0 1",                    // a third knight and a third bishop
        "qqqk4/ppppppp1/8/8/8/8/8/4K3 b - - 0 1",                       // two promotions, one pawn missing
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                               // pawn on the eighth rank
        "4k3/8/8/8/8/8/8/p3K3 b - - 0 1",                               // pawn on the first rank
        "4k3/8/8/8/8/8/8/4K2P w - - 0 1",
    };
    Board board = fromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const Board before = board;
    for (const char* fen : cases) {
        EXPECT_EQ(setBoardFromFen(board, fen), 0) << fen;
        EXPECT_TRUE(board == before) << fen;
    }
}

// Real positions at the edge of the limits are still read, with their moves.
TEST_F(BoardTest, PossibleMaterialAtTheLimitsIsAccepted) {
    const struct {
        const char* fen;
        std::uint64_t legalMoves;
    } cases[] = {
        // Three queens after two promotions, two pawns fewer.
        {"rnbqkbnr/pppppppp/8/8/8/3QQ3/PPP2PPP/RNBQKBNR w KQkq - 0 1", 59},
        // The most legal moves known in a reachable position: nine queens.
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 218},
        // Sixteen pieces: all eight pawns promoted to knights.
        {"4k3/8/8/8/8/8/NNNNNNNN/NNRBQBRK w - - 0 1", 29},
        // A third bishop with one pawn gone; three black queens and no pawns.
        {"4k3/8/8/8/8/8/1PPPPPPP/BBBK4 b - - 0 1", 5},
        {"qqqk4/8/8/8/8/8/8/4K3 b - - 0 1", 46},
    };
    for (const auto& c : cases) {
        Board board;
        ASSERT_EQ(setBoardFromFen(board, c.fen), 1) << c.fen;
        EXPECT_TRUE(board.isConsistent()) << c.fen;
        EXPECT_EQ(countPerft(board, 1), c.legalMoves) << c.fen;
    }
}

// The half-move clock is read as a whole number and held at the largest value
// the board can store; what is not a number reads as 0, as it always did.
TEST_F(BoardTest, HalfMoveClockIsReadWhole) {
    const struct {
        const char* clock;
        int expected;
    } cases[] = {
        {"150", 150}, {"100", 100},  {"255", 255},
        {"256", 255}, {"1000", 255}, {"99999999999999999999999999999999999999", 255},
        {"007", 7},   {"12x", 12},   {"x", 0},
        {"-", 0},
    };
    for (const auto& c : cases) {
        const std::string fen = std::string("4k3/8/8/8/8/8/8/4K3 w - - ") + c.clock + " 80";
        Board board = fromFen(fen);
        EXPECT_EQ(board.halfMoveClock, c.expected) << fen;
        char written[FenBufferSize];
        boardToFen(board, 0, written);
        EXPECT_EQ(std::string(written), "4k3/8/8/8/8/8/8/4K3 w - - " + std::to_string(c.expected) + " 0") << fen;
    }
}
