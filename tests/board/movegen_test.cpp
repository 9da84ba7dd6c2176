// Pseudo-legal move generation: emission order, promotions, castling,
// evasions.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board_fixture.h"

namespace {

using Generator = int (*)(const Board&, MoveEntry*);

std::vector<std::string> texts(const Board& board, Generator generate, int chess960 = 0) {
    MoveEntry entries[MaxMoves];
    const int count = generate(board, entries);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        char text[MoveTextSize];
        result.push_back(moveToText(entries[i].move, chess960, text));
    }
    return result;
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// A board with the men of a diagram (rank 8 first, FEN letters, '.' for an
// empty square) put on directly, without the FEN reader's limits.
Board placed(const std::vector<std::string>& rows, int sideToMove) {
    Board board;
    for (int row = 0; row < 8; ++row) {
        for (int file = 0; file < 8; ++file) {
            const char c = rows[row][file];
            const char* letters = "PNBRQKpnbrqk";
            const char* found = std::strchr(letters, c);
            if (c == '.' || found == nullptr) continue;
            const int index = static_cast<int>(found - letters);
            const int colour = index < 6 ? White : Black;
            const int type = index % 6 + 1;
            const int square = makeSquare(file, 7 - row);
            board.pieceBB[colour][type] |= SquareBit[square];
            board.colourBB[colour] |= SquareBit[square];
            board.occupied |= SquareBit[square];
            board.squareType[square] = static_cast<std::uint8_t>(type);
            if (type == King) board.kingSquare[colour] = square;
        }
    }
    board.sideToMove = sideToMove;
    board.opponent = flipColor(sideToMove);
    return board;
}

// The worst a caller could hand over: white knights, bishops, rooks and queens
// on every square and pawns on every square of ranks 2 to 7, all seeing an
// empty board, black men everywhere to capture, and the white king on e1 in
// check from a rook on e8, so that every square between them is a block.
Board crowdedBoard() {
    Board board = placed(
        {"....r..k", "........", "........", "........", "........", "........", "........", "....K..."}, White);
    for (int type = Knight; type <= Queen; ++type) board.pieceBB[White][type] = ~0ull;
    board.pieceBB[White][Pawn] = 0x00ffffffffffff00ull;
    board.colourBB[Black] = ~SquareBit[E1];
    return board;
}

}  // namespace

TEST_F(BoardTest, StartPositionOrder) {
    Board board;
    board.setStartPosition();
    EXPECT_TRUE(texts(board, generateCaptures).empty());
    const std::vector<std::string> expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3",
                                               "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
                                               "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"};
    EXPECT_EQ(texts(board, generateQuiets), expected);
}

TEST_F(BoardTest, CaptureOrderAndPromotions) {
    // Knight, bishop, rook, queen and king captures, pawn captures along the
    // seven-step then the nine-step diagonal, en passant, capturing
    // promotions (seven-step then nine-step), then push promotions.
    Board board = fromFen("r1nk3r/1P4P1/5pb1/3pP2p/1p3n2/1p1N2Q1/B2p3R/4K3 w - d6 0 1");
    const std::vector<std::string> expected = {
        "d3b4",  "d3f4",  "a2b3",  "h2d2",  "h2h5",  "g3f4",  "g3g6",  "e1d2",  "e5f6",  "e5d6",
        "b7a8q", "b7a8r", "b7a8n", "b7a8b", "b7c8q", "b7c8r", "b7c8n", "b7c8b", "g7h8q", "g7h8r",
        "g7h8n", "g7h8b", "b7b8q", "b7b8r", "b7b8n", "b7b8b", "g7g8q", "g7g8r", "g7g8n", "g7g8b"};
    EXPECT_EQ(texts(board, generateCaptures), expected);
    for (const auto& text : texts(board, generateQuiets)) {
        EXPECT_NE(text.substr(0, 2), "b7");
        EXPECT_NE(text.substr(0, 2), "g7");
    }
}

TEST_F(BoardTest, PawnCaptureDiagonalOrder) {
    // Seven-step diagonal first (towards a for white), then nine-step.
    Board white = fromFen("4k3/8/8/2p1p3/3P4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(texts(white, generateCaptures), (std::vector<std::string>{"d4c5", "d4e5"}));
    Board black = fromFen("4k3/8/8/3p4/2P1P3/8/8/4K3 b - - 0 1");
    EXPECT_EQ(texts(black, generateCaptures), (std::vector<std::string>{"d5e4", "d5c4"}));
    // No wrap-around from the a- and h-files.
    Board edges = fromFen("4k3/8/8/p6p/P6P/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(texts(edges, generateCaptures).empty());
}

TEST_F(BoardTest, CastlingGeneration) {
    const struct {
        const char* fen;
        const char* castle;  // Chess960 text
        bool generated;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", true},
        {"4k3/8/8/8/2b5/8/8/4K2R w K - 0 1", "e1h1", false},  // f1 attacked
        {"b3k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", true},    // only h1 attacked
        {"4k3/8/8/8/8/8/8/4K1NR w K - 0 1", "e1h1", false},   // g1 occupied
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1h1", false},    // no right
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1a1", true},
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1a1", false},  // b1 occupied
        {"4k3/8/8/8/8/3b4/8/R3K3 w Q - 0 1", "e1a1", true},  // b1 attacked: not on the king's path
        {"4k3/8/8/8/8/8/8/R3K2r w Q - 0 1", "e1a1", false},  // in check
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", true},     // Chess960 king b1, rook a1
        {"4k3/8/8/8/8/5b2/8/RK6 w A - 0 1", "b1a1", true},   // f3 bishop hits d1: rook path only
        {"4k3/8/8/8/8/4b3/8/RK6 w A - 0 1", "b1a1", false},  // e3 bishop hits c1: king path
    };
    for (const auto& c : cases) {
        Board board = fromFen(c.fen);
        const auto quiets = texts(board, generateQuiets, 1);
        EXPECT_EQ(contains(quiets, c.castle), c.generated) << c.fen << " " << ::testing::PrintToString(quiets);
    }
}

TEST_F(BoardTest, PromotionsOnlyInCaptureGenerator) {
    Board board = fromFen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(texts(board, generateCaptures), (std::vector<std::string>{"a7a8q", "a7a8r", "a7a8n", "a7a8b"}));
    for (const auto& text : texts(board, generateQuiets)) EXPECT_NE(text.substr(0, 2), "a7");
}

TEST_F(BoardTest, EvasionCases) {
    // Double check: king moves only.
    Board doubleCheck = fromFen("4k3/8/8/8/8/5n2/8/r3K1NR w - - 0 1");
    for (const auto& text : texts(doubleCheck, generateEvasions)) EXPECT_EQ(text.substr(0, 2), "e1");
    // A rook check along the rank: the king may not step back along it.
    Board rankCheck = fromFen("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    const auto rank = texts(rankCheck, generateEvasions);
    EXPECT_FALSE(contains(rank, "e1f1"));
    EXPECT_TRUE(contains(rank, "e1e2"));
    // Blocks and captures of a single checker, in piece order, then pawns.
    Board single = fromFen("4k3/8/8/b7/4N3/8/2P5/4K3 w - - 0 1");
    const auto blocks = texts(single, generateEvasions);
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(blocks.end() - 3, blocks.end()),
              (std::vector<std::string>{"e4d2", "e4c3", "c2c3"}));
    // En passant removes a checking pawn.
    Board ep = fromFen("8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1");
    EXPECT_TRUE(contains(texts(ep, generateEvasions), "e4d3"));
    // Checkmate: no king move, but pinned blockers may appear.
    Board mate = fromFen("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
    for (const auto& text : texts(mate, generateEvasions)) EXPECT_NE(text.substr(0, 2), "g8");
    EXPECT_EQ(countLegalMoves(mate), 0);
}

TEST_F(BoardTest, PinnedPieceMovesArePseudoLegal) {
    Board board = fromFen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
    const auto quiets = texts(board, generateQuiets);
    EXPECT_TRUE(contains(quiets, "e2c3"));
    MoveEntry legal[MaxMoves];
    const int count = generateLegalMoves(board, legal, false);
    for (int i = 0; i < count; ++i) EXPECT_NE(movePiece(legal[i].move), Knight);
}

TEST_F(BoardTest, BrokenPositionsStayMemorySafe) {
    // No king at all, a king capturable by the side to move, an en-passant
    // file without the pawn behind it: generation must not corrupt the board.
    const char* fens[] = {
        "8/8/8/8/8/8/8/8 w",
        "8/8/8/3p4/8/8/8/R7 w - d6 0 1",
        "4k3/8/8/8/8/8/8/4R2K w - - 0 1",
        "4k3/8/8/3N4/8/8/8/4K3 w - d6 0 1",
        "4k3/8/3n4/3p4/8/8/8/4K3 w - d6 0 1",
    };
    for (const char* fen : fens) {
        Board board = fromFen(fen);
        const Board before = board;
        MoveEntry entries[MaxMoves];
        const int count = generateMoves(board, entries, isInCheck(board));
        for (int i = 0; i < count; ++i) {
            EXPECT_NE(moveCaptured(entries[i].move), King) << fen;
            EXPECT_FALSE(isEnPassant(entries[i].move)) << fen;
            UndoInfo undo;
            makeMove(board, entries[i].move, undo);
            unmakeMove(board, entries[i].move, undo);
            EXPECT_TRUE(board == before) << fen;
        }
    }
}

// More moves than a list holds, on boards built directly (the FEN reader
// refuses them): every generator fills the list to MaxMoves and stops there,
// writing nothing behind it. Debug builds assert instead.
TEST_F(BoardTest, OverFullBoardsNeverWritePastTheList) {
    // The queens of a FEN that once overran divide's lists.
    const Board queens = placed(
        {"QQQQQQQk", "Q......Q", "Q......Q", "Q......Q", "Q......Q", "Q.Q....Q", "Q..QQ..Q", "KQ....QQ"}, White);
    const Board crowded = crowdedBoard();
    ASSERT_TRUE(isInCheck(crowded));
    const Generator allMoves = [](const Board& board, MoveEntry* entries) {
        return generateMoves(board, entries, isInCheck(board));
    };
    const struct {
        const char* what;
        const Board* board;
        Generator generate;
    } cases[] = {
        {"queens: all moves", &queens, allMoves},          {"queens: quiets", &queens, generateQuiets},
        {"crowded: captures", &crowded, generateCaptures}, {"crowded: quiets", &crowded, generateQuiets},
        {"crowded: evasions", &crowded, generateEvasions}, {"crowded: all moves", &crowded, allMoves},
    };
    constexpr Move Untouched = 0xfffffffful;
    for (const auto& c : cases) {
        // Room for any number of moves these boards give, so that an overrun
        // shows as a count and spoilt guard entries rather than a crash.
        std::vector<MoveEntry> entries(MaxMoves + 8192, MoveEntry{Untouched, 0});
        // A debug build runs the generator in a child process that must die,
        // which leaves count and the entries here as they were.
        int count = MaxMoves;
        EXPECT_DEBUG_DEATH(count = c.generate(*c.board, entries.data()), "move list full") << c.what;
        EXPECT_EQ(count, MaxMoves) << c.what;
        EXPECT_TRUE(std::all_of(entries.begin() + MaxMoves, entries.end(), [=](const MoveEntry& entry) {
            return entry.move == Untouched;
        })) << c.what;
    }
}
