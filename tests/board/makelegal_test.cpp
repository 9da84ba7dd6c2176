// makeLegalMove / unmakeLegalMove, the search's inlined make and unmake: the
// same board and the same legality verdict as makeMove with the king test;
// and quietMoveOutcome, the search's verdict on a quiet move it does not
// make: the same legality and check as making it.
#include "board/makemove.h"
#include "board/movegen.h"
#include "board_fixture.h"

namespace {

#ifdef VEXLOR_SLOW_BUILD
constexpr int LegalWalkDepth = 2;
#else
constexpr int LegalWalkDepth = 3;
#endif

// At every node of the pseudo-legal tree, each move is made both ways: the
// verdicts agree, a legal move leaves the board makeMove leaves, an illegal
// one leaves the board as it was, and unmakeLegalMove restores it. A quiet
// move of a piece other than the king gets the verdict of quietMoveOutcome
// compared too.
void walkBothWays(Board& board, int depth) {
    MoveEntry entries[MaxMoves];
    const int count = generateMoves(board, entries, isInCheck(board));
    const Board before = board;
    for (int i = 0; i < count; ++i) {
        const Move move = entries[i].move;
        UndoInfo reference;
        makeMove(board, move, reference);
        const bool legal = !leftKingAttacked(board);
        const bool check = legal && isInCheck(board);
        const Board made = board;
        unmakeMove(board, move, reference);

        if (!isCaptureOrPromotion(move) && movePiece(move) != King) {
            const QuietOutcome expected = !legal  ? QuietOutcome::Illegal
                                          : check ? QuietOutcome::Check
                                                  : QuietOutcome::Neither;
            ASSERT_EQ(quietMoveOutcome(board, move), expected) << std::hex << move;
        }

        UndoInfo undo;
        ASSERT_EQ(makeLegalMove(board, move, undo), legal) << std::hex << move;
        if (!legal) {
            ASSERT_TRUE(board == before) << std::hex << move;
            continue;
        }
        ASSERT_TRUE(board == made) << std::hex << move;
        if (depth > 1) walkBothWays(board, depth - 1);
        if (::testing::Test::HasFatalFailure()) return;
        unmakeLegalMove(board, move, undo);
        ASSERT_TRUE(board == before) << std::hex << move;
    }
}

}  // namespace

TEST_F(BoardTest, InlinedMakeAgreesWithMakeMoveAlongPerftTrees) {
    const char* fens[] = {
        StartFen,
        // Castling both ways, promotions, en passant and pins.
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        // Black to move, and Chess960 castling with king and rook swapping.
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R b KQ - 1 8",
        "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
    };
    for (const char* fen : fens) {
        Board board = fromFen(fen);
        SCOPED_TRACE(fen);
        walkBothWays(board, LegalWalkDepth);
        if (HasFatalFailure()) return;
    }
}
