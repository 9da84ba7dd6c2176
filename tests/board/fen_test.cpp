// Reading and writing FEN, and the board diagram.
#include <string>

#include "board/makemove.h"
#include "board/perft.h"
#include "board_fixture.h"

namespace {

std::string toFen(const Board& board, int moveCount = 0) {
    char buffer[FenBufferSize];
    boardToFen(board, moveCount, buffer);
    return buffer;
}

// The castling moves the position allows, king-takes-rook form, in
// generation order and separated by blanks.
std::string castlingMoves(Board& board) {
    MoveEntry legal[MaxMoves];
    const int count = generateLegalMoves(board, legal, isInCheck(board));
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (!isCastle(legal[i].move)) continue;
        char move[MoveTextSize];
        if (!text.empty()) text += ' ';
        text += moveToText(legal[i].move, 1, move);
    }
    return text;
}

}  // namespace

TEST_F(BoardTest, StartFenGivesStartPosition) {
    Board fromText = fromFen(StartFen);
    Board start;
    start.setStartPosition();
    EXPECT_TRUE(fromText == start);
    EXPECT_EQ(toFen(fromText), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
    EXPECT_EQ(toFen(fromText, 7), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 7");
}

// Texts the reader accepts, with what it writes back.
TEST_F(BoardTest, AcceptedFenTable) {
    const struct {
        const char* fen;
        const char* written;
    } cases[] = {
        {"8/8/8/8/8/8/8/8 w", "8/8/8/8/8/8/8/8 w - - 0 0"},
        {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 0"},
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", "4k3/8/8/8/8/8/8/4K3 w - e6 0 0"},
        {"4k3/8/8/8/8/8/8/4K3 b - c3 12 40", "4k3/8/8/8/8/8/8/4K3 b - c3 12 0"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 150 1", "4k3/8/8/8/8/8/8/4K3 w - - 150 0"},
        {"4k3/8/8/8/8/8/8/4K3 w - - x", "4k3/8/8/8/8/8/8/4K3 w - - 0 0"},
        {"4k3/8/8/8/8/8/8/4K3 w - - - -", "4k3/8/8/8/8/8/8/4K3 w - - 0 0"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 0"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w  - 3", "r3k2r/8/8/8/8/8/8/R3K2R w - - 3 0"},  // empty castling field
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 0"},
        {"k7/8/8/8/8/8/8/7K w KQkq - 0 1", "k7/8/8/8/8/8/8/7K w - - 0 0"},  // kings not at home
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1 ;D1 15 ;D2 66\n", "4k3/8/8/8/8/8/8/4K2R w K - 0 0"},
        {"4k3/4/8/8/8/8/8/4K3 w", "4k3/8/8/8/8/8/8/4K3 w - - 0 0"},  // incomplete rank
        {"4k3/8/8/8/8/8/8/4K3 w\n", "4k3/8/8/8/8/8/8/4K3 w - - 0 0"},
    };
    for (const auto& c : cases) {
        Board board;
        ASSERT_EQ(setBoardFromFen(board, c.fen), 1) << c.fen;
        EXPECT_TRUE(board.isConsistent()) << c.fen;
        EXPECT_EQ(toFen(board), c.written) << c.fen;
    }
}

// Texts the reader rejects; each leaves the previous position untouched.
TEST_F(BoardTest, RejectedFenTableLeavesBoardUnchanged) {
    const char* cases[] = {
        "",
        "rnbqkbnr/ppppXppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // bad letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",               // no side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x",             // bad side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w",            // 64 squares then '/'
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w",            // 65 squares
        "ppppppppp/8/8/8/8/8/8/8 w",                                 // nine letters in a rank
        "44p/8/8/8/8/8/8/8 w",                                       // two digits then a letter
        "9/8/8/8/8/8/8/8 w",                                         // digit 9
        "8/8/8/8/8/8/8/8/8 w",                                       // nine ranks
        "8/8/8/8/8/8/8/7/p w",                                       // piece below the first rank
        "4k3/8/8/8/8/8/8/4K3 w KX",                                  // bad castling letter
        "4k3/8/8/8/8/8/8/4K3 w K- - 0 1",                            // '-' after a right
        "4k3/8/8/8/8/8/8/4K3 w - e3 0 1",                            // ep rank for black to move
        "4k3/8/8/8/8/8/8/4K3 b - e6 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - i6 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e 0 1",
    };
    Board board = fromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const Board before = board;
    for (const char* fen : cases) {
        EXPECT_EQ(setBoardFromFen(board, fen), 0) << fen;
        EXPECT_TRUE(board == before) << fen;
    }
    EXPECT_EQ(setBoardFromFen(board, nullptr), 0);
}

// Overlong ranks must never write outside the board, whatever their length.
TEST_F(BoardTest, LongRanksAreRejectedWithoutOverrun) {
    std::string fen(1000, 'p');
    Board board;
    EXPECT_EQ(setBoardFromFen(board, (fen + " w").c_str()), 0);
    std::string digits;
    for (int i = 0; i < 200; ++i) digits += "8";
    EXPECT_EQ(setBoardFromFen(board, (digits + " w").c_str()), 0);
    std::string slashes(300, '/');
    EXPECT_EQ(setBoardFromFen(board, (slashes + " w").c_str()), 0);
}

TEST_F(BoardTest, EnPassantFieldEntersKey) {
    Board with = fromFen("4k3/8/8/8/8/8/8/4K3 w - e6 0 1");
    Board without = fromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(with.epFile, 5);
    EXPECT_EQ(with.key, without.key ^ ZobristEnPassant[4]);
    Board black = fromFen("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(black.key, without.key ^ ZobristBlackToMove);
}

TEST_F(BoardTest, ChessNineSixtyCastlingData) {
    Board board = fromFen("rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1");
    EXPECT_EQ(board.castlingRights, 15);
    EXPECT_EQ(board.castleKingSquare[White], B1);
    EXPECT_EQ(board.castleKingSquare[Black], B8);
    EXPECT_EQ(board.castleRookSquare[KingSide][White], H1);
    EXPECT_EQ(board.castleRookSquare[QueenSide][White], A1);
    EXPECT_EQ(board.castleRookSquare[KingSide][Black], H8);
    EXPECT_EQ(board.castleRookSquare[QueenSide][Black], A8);
    // King b1 -> g1 passes c1..g1; rook h1 -> f1 passes g1, f1.
    EXPECT_EQ(board.castleEmptyMask[KingSide][White], squares({C1, D1, E1, F1, G1}));
    // King b1 -> c1; rook a1 -> d1 passes b1 (the king's own square), c1, d1.
    EXPECT_EQ(board.castleEmptyMask[QueenSide][White], squares({C1, D1}));

    Board kingSideOnly = fromFen("rk5r/8/8/8/8/8/8/RK5R w Kk - 0 1");
    EXPECT_EQ(kingSideOnly.castlingRights, WhiteKingSideRight | BlackKingSideRight);
    EXPECT_EQ(kingSideOnly.castleRookSquare[KingSide][White], H1);
    EXPECT_EQ(kingSideOnly.castleRookSquare[KingSide][Black], H8);

    // The outermost rook is the castling rook; a king on the edge file cannot
    // castle towards that edge.
    Board outer = fromFen("4k3/8/8/8/8/8/8/1R2K1RR w KQ - 0 1");
    EXPECT_EQ(outer.castleRookSquare[KingSide][White], H1);
    EXPECT_EQ(outer.castleRookSquare[QueenSide][White], B1);
    Board edge = fromFen("4k3/8/8/8/8/8/8/K6R w KQ - 0 1");
    EXPECT_EQ(edge.castlingRights, WhiteKingSideRight);
    EXPECT_EQ(edge.castleEmptyMask[KingSide][White], squares({B1, C1, D1, E1, F1, G1}));
}

// Castling rights keep their rook: a file letter names that rook even with a
// second rook further out, K/Q/k/q name the outermost one, and the FEN written
// reads back to the same board.
TEST_F(BoardTest, CastlingRightsKeepTheirRookThroughFen) {
    const struct {
        const char* fen;
        const char* written;
        const char* castlings;  // legal castling moves, king takes rook
    } cases[] = {
        // Shredder letters naming the inner rook, each colour and wing.
        {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", "4k3/8/8/8/8/8/8/4K1RR w G - 0 0", "e1g1"},
        {"4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", "4k3/8/8/8/8/8/8/RR2K3 w B - 0 0", "e1b1"},
        {"rr2k1rr/8/8/8/8/8/8/4K3 b gb - 0 1", "rr2k1rr/8/8/8/8/8/8/4K3 b gb - 0 0", "e8g8 e8b8"},
        {"rr2k1rr/pp4pp/8/8/8/8/PP4PP/RR2K1RR w BGbg - 0 1", "rr2k1rr/pp4pp/8/8/8/8/PP4PP/RR2K1RR w GBgb - 0 0",
         "e1g1 e1b1"},
        // King and inner rook swap squares; a rook already on its target.
        {"rrk5/8/8/8/8/8/8/5KRR w Gb - 0 1", "rrk5/8/8/8/8/8/8/5KRR w Gb - 0 0", "f1g1"},
        {"3k1r1r/8/8/8/8/8/8/R1RK4 b Cf - 0 1", "3k1r1r/8/8/8/8/8/8/R1RK4 b Cf - 0 0", "d8f8"},
        // Letters naming the outermost rook are written as X-FEN letters.
        {"rr2k1rr/pp4pp/8/8/8/8/PP4PP/RR2K1RR w HAha - 0 1", "rr2k1rr/pp4pp/8/8/8/8/PP4PP/RR2K1RR w KQkq - 0 0",
         ""},
        // X-FEN K and Q take the outermost rook even with an inner one.
        {"4k3/8/8/8/8/8/8/RR2K1RR w KQ - 0 1", "4k3/8/8/8/8/8/8/RR2K1RR w KQ - 0 0", ""},
        {"4k3/8/8/8/8/8/8/RR2K1RR w KB - 0 1", "4k3/8/8/8/8/8/8/RR2K1RR w KB - 0 0", "e1b1"},
        // Standard chess is written as before.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 0", "e1h1 e1a1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 0", "e8a8"},
        // No rook of the colour on the named file, or the king's own file:
        // that right is left out.
        {"4k3/8/8/8/8/8/8/4K2R w G - 0 1", "4k3/8/8/8/8/8/8/4K2R w - - 0 0", ""},
        {"4k3/8/8/8/8/8/8/4K2R w E - 0 1", "4k3/8/8/8/8/8/8/4K2R w - - 0 0", ""},
        {"4k2r/8/8/8/8/8/8/4K2R w hH - 0 1", "4k2r/8/8/8/8/8/8/4K2R w Kk - 0 0", "e1h1"},
    };
    for (const auto& c : cases) {
        Board board = fromFen(c.fen);
        EXPECT_TRUE(board.isConsistent()) << c.fen;
        EXPECT_EQ(toFen(board), c.written) << c.fen;
        EXPECT_EQ(castlingMoves(board), c.castlings) << c.fen;
        EXPECT_TRUE(fromFen(c.written) == board) << c.fen;
    }
}

TEST_F(BoardTest, KinglessAndTwoKingPositionsAreSafe) {
    Board none = fromFen("8/8/8/8/8/8/8/8 w");
    EXPECT_EQ(none.kingSquare[White], NoSquare);
    EXPECT_EQ(none.kingSquare[Black], NoSquare);
    EXPECT_FALSE(isInCheck(none));
    Board two = fromFen("4k3/8/8/8/8/8/8/K3K3 w - - 0 1");
    EXPECT_EQ(two.kingSquare[White], E1);  // the higher square counts
    EXPECT_TRUE(two.isConsistent());
    const Board before = two;
    EXPECT_GT(countPerft(two, 3), 0u);
    EXPECT_TRUE(two == before);
    EXPECT_EQ(countPerft(none, 3), 0u);
}

TEST_F(BoardTest, ChessNineSixtyFlagSurvivesFen) {
    Board board;
    board.chess960 = 1;
    ASSERT_EQ(setBoardFromFen(board, StartFen), 1);
    EXPECT_EQ(board.chess960, 1);
}

TEST_F(BoardTest, BoardDiagram) {
    Board board = fromFen("4k3/8/8/8/8/8/8/R3K3 b Q - 0 1");
    testing::internal::CaptureStdout();
    printBoard(board);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string sep = "|---|---|---|---|---|---|---|---|\n";
    const std::string empty = "|   |   |   |   |   |   |   |   |\n";
    std::string expected = sep + "|   |   |   |   | k |   |   |   |\n" + sep;
    for (int i = 0; i < 6; ++i) expected += empty + sep;
    expected += "| R |   |   |   | K |   |   |   |\n" + sep + "Black to play\n";
    EXPECT_EQ(out, expected);
}
