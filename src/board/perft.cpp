// Leaf counts of the legal move tree, the test of move generation and
// make/unmake; the reports that print them are the development modes'.
#include "board/perft.h"

#include <cstdlib>

#include "board/makemove.h"
#include "board/makemove_side.h"
#include "board/movegen.h"
#include "log/logger.h"

namespace {

// One list per remaining depth 0..127.
constexpr int PlyListCount = MaxPerftDepth + 1;

// Generates the moves of the node into `list`: evasions in check, else
// captures followed by quiets.
inline int generateNodeMoves(const Board& board, MoveList& list) {
    // Storing the count in the list keeps each depth's moves with their length while deeper levels
    // use other lists.
    list.count = generateMoves(board, list.moves, isInCheck(board));
    return list.count;
}

// Leaf count below the board's position, remaining depth 1..127, with Us to
// move (a template so that make/unmake and the king test inline per side).
template <int Us>
std::uint64_t countNodesAs(Board& board, MoveList* lists, int depth) {
    constexpr int Them = flipColor(Us);
    // Lists are indexed by remaining depth, so the recursion into depth - 1 writes a different
    // list and this loop's moves stay intact.
    MoveList& list = lists[depth];
    const int count = generateNodeMoves(board, list);
    std::uint64_t nodes = 0;
    for (int i = 0; i < count; ++i) {
        const Move move = list.moves[i].move;
        UndoInfo undo;
        makeMoveAs<Us>(board, move, undo);
        // Moves are pseudo-legal; one that leaves Us's king attacked is counted nowhere but is
        // still unmade.
        if (!isSquareAttacked(board, board.kingSquare[Us], Them))
            nodes += depth == 1 ? 1 : countNodesAs<Them>(board, lists, depth - 1);
        unmakeMoveAs<Us>(board, move, undo);
    }
    return nodes;
}

}  // namespace

// Picks the template instance for the side to move; lists must hold depth + 1 entries.
std::uint64_t countNodes(Board& board, MoveList* lists, int depth) {
    return board.sideToMove == White ? countNodesAs<White>(board, lists, depth)
                                     : countNodesAs<Black>(board, lists, depth);
}

void countNodesDetailed(PerftTester& tester, int depth) {
    Board& board = *tester.board;
    MoveList& list = tester.plyLists[depth];
    const int count = generateNodeMoves(board, list);
    for (int i = 0; i < count; ++i) {
        const Move move = list.moves[i].move;
        UndoInfo undo;
        makeMove(board, move, undo);
        if (!leftKingAttacked(board)) {
            if (depth > 1) {
                countNodesDetailed(tester, depth - 1);
            } else {
                ++tester.nodes;
                tester.captures += isCapture(move);
                tester.enPassants += isEnPassant(move);
                tester.promotions += isPromotion(move);
                tester.castles += isCastle(move);
                if (isInCheck(board)) {
                    ++tester.checks;
                    // Mate when no evasion leaves the king safe.
                    MoveList& replies = tester.plyLists[0];
                    // List 0 is free here: the walk only uses lists 1..depth, so the replies do
                    // not overwrite the leaf move's list. generateEvasions needs the side to move
                    // in check, which isInCheck just confirmed.
                    replies.count = generateEvasions(board, replies.moves);
                    bool escaped = false;
                    // Stops at the first reply that leaves the king safe; if none does, the check
                    // is mate.
                    for (int j = 0; j < replies.count && !escaped; ++j) {
                        UndoInfo replyUndo;
                        makeMove(board, replies.moves[j].move, replyUndo);
                        escaped = !leftKingAttacked(board);
                        unmakeMove(board, replies.moves[j].move, replyUndo);
                    }
                    tester.mates += !escaped;
                }
            }
        }
        unmakeMove(board, move, undo);
    }
}

void countDivide(PerftTester& tester, int depth) {
    Board& board = *tester.board;
    MoveList& roots = tester.plyLists[depth];
    const int count = generateNodeMoves(board, roots);
    // Results are written only for legal root moves; generateMoves writes at most MaxMoves, so
    // rootMoveCount stays within the MaxMoves results allocated.
    tester.rootMoveCount = 0;
    for (int i = 0; i < count; ++i) {
        const Move move = roots.moves[i].move;
        UndoInfo undo;
        makeMove(board, move, undo);
        if (!leftKingAttacked(board)) {
            DivideResult& result = tester.divideResults[tester.rootMoveCount++];
            // Below depth 2 each legal root move counts 1; otherwise countNodes uses lists
            // 0..depth-1 and leaves the root list at index depth untouched.
            result.count = depth < 2 ? 1 : countNodes(board, tester.plyLists, depth - 1);
            moveToLongText(move, result.text);
        }
        unmakeMove(board, move, undo);
    }
}

bool allocatePerftBuffers(PerftTester& tester, bool withDivide) {
    // Buffers of an earlier run are freed first; divideResults is nulled so a run without divide
    // does not keep a dangling pointer.
    std::free(tester.plyLists);
    std::free(tester.divideResults);
    tester.divideResults = nullptr;
    tester.plyLists = static_cast<MoveList*>(std::malloc(sizeof(MoveList) * PlyListCount));
    if (withDivide) tester.divideResults = static_cast<DivideResult*>(std::calloc(MaxMoves, sizeof(DivideResult)));
    // On any failure both are freed and nulled, so the tester never holds half a set.
    if (tester.plyLists == nullptr || (withDivide && tester.divideResults == nullptr)) {
        logger.logWrite(LogError, "out of memory for the perft move lists");
        std::free(tester.plyLists);
        std::free(tester.divideResults);
        tester.plyLists = nullptr;
        tester.divideResults = nullptr;
        return false;
    }
    return true;
}

void releasePerftBuffers(PerftTester& tester) {
    std::free(tester.plyLists);
    std::free(tester.divideResults);
    tester.plyLists = nullptr;
    tester.divideResults = nullptr;
}

std::uint64_t countPerft(Board& board, int depth) {
    // A depth outside 1..127 returns 0, the same as a failed allocation, so 0 alone does not tell
    // the cases apart.
    if (depth < 1 || depth > MaxPerftDepth) return 0;
    // Uses its own lists, independent of any PerftTester.
    auto* lists = static_cast<MoveList*>(std::malloc(sizeof(MoveList) * PlyListCount));
    if (lists == nullptr) return 0;
    const std::uint64_t nodes = countNodes(board, lists, depth);
    std::free(lists);
    return nodes;
}
