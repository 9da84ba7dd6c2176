// makeMove / unmakeMove, isPseudoLegal and the legal-move helpers.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board_fixture.h"

namespace {

// Finds the generated move with this coordinate text (Chess960 castling form).
Move findMove(const Board& board, const std::string& text) {
    // Generates pseudo-legal moves and compares each one's Chess960 text (flag 1), so castling
    // must be asked for in king-takes-rook form, e.g. "e1h1" rather than "e1g1".
    MoveEntry entries[MaxMoves];
    const int count = generateMoves(board, entries, isInCheck(board));
    for (int i = 0; i < count; ++i) {
        char buffer[MoveTextSize];
        if (text == moveToText(entries[i].move, 1, buffer)) return entries[i].move;
    }
    // NullMove when no generated move matches; most callers use the result unchecked, and the
    // clock test asserts against this value.
    return NullMove;
}

#ifdef VEXLOR_SLOW_BUILD
// Slow builds walk one ply less than the normal three.
constexpr int WalkDepth = 2;
#else
constexpr int WalkDepth = 3;
#endif

// Walks the pseudo-legal tree and checks at every node: the invariants, that
// unmake restores the board field for field, that every generated move passes
// isPseudoLegal, that the words of the parent node pass it exactly when they
// are moves here, and that in check the evasions give the same legal moves as
// the full generators.
void walk(Board& board, int depth, const std::vector<Move>& parentMoves) {
    // Checked first at every node, so a make that breaks an invariant is caught in the child
    // before any generator runs on the bad board.
    ASSERT_TRUE(board.isConsistent());
    MoveEntry captures[MaxMoves], quiets[MaxMoves];
    const int captureCount = generateCaptures(board, captures);
    const int quietCount = generateQuiets(board, quiets);
    // Captures followed by quiets form the node's full pseudo-legal list; the later checks all
    // compare against this combined list.
    std::vector<Move> all;
    for (int i = 0; i < captureCount; ++i) all.push_back(captures[i].move);
    for (int i = 0; i < quietCount; ++i) all.push_back(quiets[i].move);
    for (Move move : all) ASSERT_EQ(isPseudoLegal(board, move), 1) << std::hex << move;
    // Most words from the parent node belong to the other side or a changed position, so
    // isPseudoLegal must accept exactly those that also appear in this node's own list, agreeing
    // with the generators both ways.
    for (Move move : parentMoves) {
        const bool generated = std::find(all.begin(), all.end(), move) != all.end();
        ASSERT_EQ(isPseudoLegal(board, move), generated ? 1 : 0) << std::hex << move;
    }
    std::vector<Move> legal;
    // The reference legality: make, ask whether the mover's king is left attacked, unmake; the
    // legal generator and counter must match its size.
    for (Move move : all) {
        UndoInfo undo;
        makeMove(board, move, undo);
        if (!leftKingAttacked(board)) legal.push_back(move);
        unmakeMove(board, move, undo);
    }
    MoveEntry legalEntries[MaxMoves];
    const bool inCheck = isInCheck(board);
    const int legalCount = generateLegalMoves(board, legalEntries, inCheck);
    ASSERT_EQ(legalCount, static_cast<int>(legal.size()));
    ASSERT_EQ(countLegalMoves(board), legalCount);
    // Only in check are the moves compared one by one; both lists are sorted first because the
    // legal generator's order need not match captures-then-quiets.
    if (inCheck) {
        std::vector<Move> fromEvasions;
        for (int i = 0; i < legalCount; ++i) fromEvasions.push_back(legalEntries[i].move);
        std::sort(fromEvasions.begin(), fromEvasions.end());
        std::vector<Move> sorted = legal;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(fromEvasions, sorted);
    }
    // The checks above run before this return, so leaf nodes are tested too; a depth of 3 checks
    // four levels of nodes.
    if (depth == 0) return;
    const Board before = board;
    for (Move move : all) {
        UndoInfo undo;
        makeMove(board, move, undo);
        // Only legal moves are followed, and this node's full list becomes the child's parent list
        // for the isPseudoLegal cross-check.
        if (!leftKingAttacked(board)) walk(board, depth - 1, all);
        unmakeMove(board, move, undo);
        ASSERT_TRUE(board == before) << std::hex << move;
        // A fatal ASSERT in a recursive call returns only from that call, so each level checks and
        // stops walking instead of continuing on a broken board.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace

TEST_F(BoardTest, MakeUnmakeRestoresEverythingAlongPerftTrees) {
    const char* fens[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",  // Chess960
        "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
    };
    for (const char* fen : fens) {
        Board board = fromFen(fen);
        SCOPED_TRACE(fen);
        // The root has no parent node, so no foreign words are checked there.
        walk(board, WalkDepth, {});
        if (HasFatalFailure()) return;
    }
}

TEST_F(BoardTest, DoublePushSetsEnPassantTermForOnePly) {
    Board board;
    board.setStartPosition();
    UndoInfo first, second;
    const Move e2e4 = findMove(board, "e2e4");
    // e2e4 from the start sets the en-passant file even though no black pawn can take: epFile is
    // the file plus one (e is file 4, stored as 5), with 0 meaning none.
    makeMove(board, e2e4, first);
    EXPECT_EQ(board.epFile, 5);
    EXPECT_EQ(board.key, computeKey(board));
    Board noEp = board;
    noEp.epFile = 0;
    // Removing the file by hand and XOR-ing ZobristEnPassant[4] back gives the same key, so the
    // term is keyed by the zero-based file.
    EXPECT_EQ(board.key, computeKey(noEp) ^ ZobristEnPassant[4]);
    // Any reply clears the en-passant file, and the incremental key must again match a fresh
    // computeKey.
    const Move reply = findMove(board, "g8f6");
    makeMove(board, reply, second);
    EXPECT_EQ(board.epFile, 0);
    EXPECT_EQ(board.key, computeKey(board));
}

TEST_F(BoardTest, EnPassantCaptureUpdatesEverything) {
    Board board = fromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    const Board before = board;
    const Move ep = findMove(board, "e5d6");
    ASSERT_TRUE(isEnPassant(ep));
    UndoInfo undo;
    makeMove(board, ep, undo);
    // The move lands on d6 but the taken pawn stood on d5; both the square array and the occupancy
    // must drop it.
    EXPECT_EQ(board.squareType[D5], NoPiece);
    EXPECT_FALSE(board.occupied & SquareBit[D5]);
    // The black material falls by 100, the value this board gives a pawn.
    EXPECT_EQ(board.material[Black], before.material[Black] - 100);
    EXPECT_EQ(board.pawnKey, computePawnKey(board));
    EXPECT_TRUE(board.isConsistent());
    unmakeMove(board, ep, undo);
    EXPECT_TRUE(board == before);
}

TEST_F(BoardTest, ChessNineSixtyCastlingMovesKingAndRook) {
    const struct {
        const char* fen;
        const char* move;
        int king, rook;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/5K1R w K - 0 1", "f1h1", G1, F1},
        {"4k3/8/8/8/8/8/8/2RK4 w Q - 0 1", "d1c1", C1, D1},  // king and rook swap
        {"4k3/8/8/8/8/8/8/5KR1 w K - 0 1", "f1g1", G1, F1},  // king lands on the rook's square
        {"4k3/8/8/8/8/8/8/6KR w K - 0 1", "g1h1", G1, F1},   // king stays
        {"4k3/8/8/8/8/8/8/RK6 w Q - 0 1", "b1a1", C1, D1},
        {"5k1r/8/8/8/8/8/8/4K3 b k - 0 1", "f8h8", G8, F8},
    };
    for (const auto& c : cases) {
        Board board = fromFen(c.fen);
        const Board before = board;
        const Move castle = findMove(board, c.move);
        ASSERT_TRUE(isCastle(castle)) << c.fen;
        UndoInfo undo;
        makeMove(board, castle, undo);
        const int us = before.sideToMove;
        // Each side has a single rook here, so the whole rook bitboard can be compared with one
        // square bit.
        EXPECT_EQ(board.pieceBB[us][King], SquareBit[c.king]) << c.fen;
        EXPECT_EQ(board.pieceBB[us][Rook], SquareBit[c.rook]) << c.fen;
        EXPECT_EQ(board.kingSquare[us], c.king);
        // Castling clears both rights of the mover, not only the wing used.
        EXPECT_EQ(board.castlingRights & colourCastlingRights(us), 0);
        EXPECT_TRUE(board.isConsistent()) << c.fen;
        unmakeMove(board, castle, undo);
        EXPECT_TRUE(board == before) << c.fen;
    }
}

TEST_F(BoardTest, RookMovesAndCapturesClearRights) {
    Board board = fromFen("r3k2r/8/8/8/8/8/6N1/R3K2R w KQkq - 0 1");
    UndoInfo undo;
    const Move rookMove = findMove(board, "a1a2");
    // a1a2 removes only the white queen-side right, leaving 15 minus that bit.
    makeMove(board, rookMove, undo);
    EXPECT_EQ(board.castlingRights, WhiteKingSideRight | BlackKingSideRight | BlackQueenSideRight);
    unmakeMove(board, rookMove, undo);
    // h1xh8 moves the white king-side rook and captures the black one, clearing one right from
    // each side.
    const Move capture = findMove(board, "h1h8");
    makeMove(board, capture, undo);
    EXPECT_EQ(board.castlingRights, WhiteQueenSideRight | BlackQueenSideRight);
    EXPECT_EQ(board.key, computeKey(board));
    unmakeMove(board, capture, undo);
    // The same UndoInfo is reused; that works because the first move was unmade before the second
    // was made.
    EXPECT_EQ(board.castlingRights, 15);
}

TEST_F(BoardTest, PromotionChangesSums) {
    Board board = fromFen("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    const Board before = board;
    const Move promotion = findMove(board, "a7b8q");
    UndoInfo undo;
    makeMove(board, promotion, undo);
    // a7xb8=Q: white gains 875, the queen's value less the pawn's, and black loses 325, the
    // knight's value.
    EXPECT_EQ(board.material[White], before.material[White] + 875);
    EXPECT_EQ(board.material[Black], before.material[Black] - 325);
    EXPECT_EQ(board.colourPhase[White], before.colourPhase[White] + 4);
    // The signature drops one white pawn unit, adds one white queen unit and drops one black
    // knight unit.
    EXPECT_EQ(board.materialSignature, before.materialSignature - MaterialSignatureUnit[White][Pawn] +
                                           MaterialSignatureUnit[White][Queen] -
                                           MaterialSignatureUnit[Black][Knight]);
    EXPECT_TRUE(board.isConsistent());
    unmakeMove(board, promotion, undo);
    EXPECT_TRUE(board == before);
}

TEST_F(BoardTest, PseudoLegalRejections) {
    Board board = fromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Each word is one field away from a valid move; the captured-piece field must match what
    // stands on the target square, so a capture onto an empty square or a quiet move onto a piece
    // is refused.
    const struct {
        const char* what;
        Move move;
        int expected;
    } cases[] = {
        {"null move", NullMove, 0},
        {"piece not on from", buildMove(D1, D2, Rook), 0},
        {"wrong piece type", buildMove(A1, A2, Queen), 0},
        {"king capture", buildMove(A1, A8, Rook, King), 0},
        {"capture of an empty square", buildMove(A1, A5, Rook, Pawn), 0},
        {"quiet move onto a piece", buildMove(A1, A8, Rook), 0},
        {"rook through a piece", buildMove(A1, A8, Rook, Rook), 1},
        {"castle king side", buildCastle(E1, H1), 1},
        {"castle queen side", buildCastle(E1, A1), 1},
        {"castle to a non-rook square", buildCastle(E1, G1), 0},
        {"junk in the high bits", buildMove(A1, A2, Rook) | 1u << 30, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(isPseudoLegal(board, c.move), c.expected) << c.what;

    Board noRights = fromFen("r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1");
    // Without the white rights the same castle word that passed above is refused.
    EXPECT_EQ(isPseudoLegal(noRights, buildCastle(E1, H1)), 0);
    // The rook on f2 attacks f1, which the king crosses castling king side, so that castle is
    // refused while the queen side stays accepted.
    Board attackedPath = fromFen("r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1");
    EXPECT_EQ(isPseudoLegal(attackedPath, buildCastle(E1, H1)), 0);
    EXPECT_EQ(isPseudoLegal(attackedPath, buildCastle(E1, A1)), 1);
}

TEST_F(BoardTest, PromotionWithoutPieceLeavesPawn) {
    // A pawn may reach the last rank with no promotion piece in the word; the move is accepted and
    // leaves a pawn on a8.
    Board board = fromFen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    const Move plain = buildMove(A7, A8, Pawn);
    ASSERT_EQ(isPseudoLegal(board, plain), 1);
    UndoInfo undo;
    makeMove(board, plain, undo);
    EXPECT_EQ(board.squareType[A8], Pawn);
    EXPECT_TRUE(board.isConsistent());
}

TEST_F(BoardTest, LegalMoveCounts) {
    const struct {
        const char* fen;
        int count;
    } cases[] = {
        {StartFen, 20},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 48},
        {"R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 0},  // mate
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},        // stalemate
        {"8/8/8/8/8/8/8/8 w", 0},                     // no pieces at all
    };
    for (const auto& c : cases) {
        Board board = fromFen(c.fen);
        EXPECT_EQ(countLegalMoves(board), c.count) << c.fen;
    }
}

// A reversible move one ply past the clock's largest value keeps it there
// (wrapping to 0 would hide a long-passed fifty-move limit); unmake restores it.
TEST_F(BoardTest, HalfMoveClockStopsAtItsLargestValue) {
    const struct {
        const char* move;
        int before;
        int after;
    } cases[] = {
        {"a1a2", MaxHalfMoveClock - 1, MaxHalfMoveClock},
        {"a1a2", MaxHalfMoveClock, MaxHalfMoveClock},
        {"e1h1", MaxHalfMoveClock, MaxHalfMoveClock},  // castling
        {"a1a8", MaxHalfMoveClock, 0},                 // a capture starts again
    };
    for (const auto& c : cases) {
        Board board = fromFen("r3k3/8/8/8/8/8/8/R3K2R w K - 0 1");
        // Set directly so the clock starts at the chosen value instead of the one in the FEN.
        board.halfMoveClock = static_cast<std::uint8_t>(c.before);
        const Board before = board;
        const Move move = findMove(board, c.move);
        ASSERT_NE(move, NullMove) << c.move;
        UndoInfo undo;
        makeMove(board, move, undo);
        EXPECT_EQ(board.halfMoveClock, c.after) << c.move;
        unmakeMove(board, move, undo);
        // Unmake restores the old clock even when the make left it unchanged at the maximum.
        EXPECT_TRUE(board == before) << c.move;
    }
}

// Passing the turn gives exactly the position the FEN with the other side to
// move describes: its keys, no en-passant term and the clock at 0, with the
// pieces and rights unchanged. Unmake restores every field.
TEST_F(BoardTest, NullMoveSwapsTheSideAndUnmakeRestoresEverything) {
    const struct {
        const char* fen;
        const char* passed;
    } cases[] = {
        {StartFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
        // A capturable en-passant pawn: the term leaves the key.
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
        {"rnbqkbnr/pppp1ppp/8/8/3Pp3/5N2/PPP1PPPP/RNBQKB1R b KQkq d3 0 2",
         "rnbqkbnr/pppp1ppp/8/8/3Pp3/5N2/PPP1PPPP/RNBQKB1R w KQkq - 0 2"},
        // Black to move with a running clock: white moves next, the clock restarts.
        {"r3k2r/p7/8/8/8/8/7P/R3K2R b Kq - 37 60", "r3k2r/p7/8/8/8/8/7P/R3K2R w Kq - 0 60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = fromFen(c.fen);
        const Board before = board;
        const Board expected = fromFen(c.passed);
        UndoInfo undo;
        // The expected board comes from a FEN with the other side to move, no en-passant square
        // and clock 0; the full-move number does not enter the comparison.
        makeNullMove(board, undo);
        EXPECT_TRUE(board.isConsistent());
        EXPECT_EQ(board.key, expected.key);
        EXPECT_EQ(board.pawnKey, expected.pawnKey);
        EXPECT_EQ(board.epFile, 0);
        EXPECT_EQ(board.halfMoveClock, 0);
        EXPECT_TRUE(board == expected);
        unmakeNullMove(board, undo);
        EXPECT_TRUE(board.isConsistent());
        EXPECT_EQ(board.key, before.key);
        EXPECT_EQ(board.epFile, before.epFile);
        EXPECT_EQ(board.halfMoveClock, before.halfMoveClock);
        EXPECT_TRUE(board == before);
    }
}
