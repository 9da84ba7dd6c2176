// The interior-node search: a principal-variation alpha-beta search with a
// transposition table and the usual selectivity (pruning, reductions and
// extensions). Depth is in quarter plies; a child depth of 3 or less drops
// into the quiescence search.
#include <cstdlib>

#include "board/bits.h"
#include "board/makemove.h"
#include "eval/strength.h"
#include "search/engine.h"
#include "search/tables.h"

namespace {

// Margins by remaining plies (only 1 to 3 are used).
constexpr int FutilityMargin[8] = {0, 100, 200, 300, 975, 975, 975, 975};
constexpr int RazorMargin[8] = {0, 200, 400, 600, 975, 975, 975, 975};

// Depth (quarter plies) up to which the shallow-depth pruning applies.
constexpr int ShallowDepth = 15;

// Plies added to the depth a tablebase result is stored with: it is worth
// more than any search of the node.
constexpr int TablebaseStoreExtraPlies = 6;
constexpr int DeepestStoredDepth = 511;

// Moves skipped by strength limitation: the threshold grows as the target
// Elo falls (0 at the top of the range, 10000 at its bottom).
int strengthThreshold() {
    volatile float share = 1.0f - static_cast<float>(strengthElo - StrengthMinElo) * 0.000625f;
    volatile float scaled = 100.0f * share;
    return static_cast<int>(scaled) * 100;
}

// Starts loading the table bucket of the position on the board into the
// cache: the child node probes it a little later, and the line usually has
// to come from main memory. Only for children that are alpha-beta nodes
// (the quiescence search does not probe the table).
inline void prefetchBucket(const TranspositionTable& tt, uint64_t key) {
    if (tt.hasStorage()) __builtin_prefetch(tt.bucketOf(key));
}

}  // namespace

int Engine::alphaBetaChild(int alpha, int beta, int depth, int ply, int nullAllowed, int pvNode, int inCheck) {
    pvLength[ply] = 0;
    pv[ply][0] = 0;
    if (stopReason != StopNone) return 0;
    if (!poll()) return 0;
    if (ply > MaxSearchPly) return DrawScore[board.sideToMove];
    if (isInsufficientMaterial()) return DrawScore[board.sideToMove];
    return alphaBeta(alpha, beta, depth, ply, nullAllowed, pvNode, inCheck);
}

int Engine::alphaBeta(int alpha, int beta, int depth, int ply, int nullAllowed, int pvNode, int inCheck) {
    const int us = board.sideToMove;
    const int plies = depth / OnePly;

    // 1. Fifty-move rule: a draw unless the side to move is checkmated, which
    //    the move loop then finds.
    if (board.halfMoveClock >= 100 && (!inCheck || countLegalMoves(board) > 0)) return DrawScore[us];

    // 2. Repetition within the half-move clock: one earlier occurrence is
    //    enough, since the side that can repeat can usually repeat again.
    if (isRepetition()) return DrawScore[us];

    // 3. Deepest ply reached, for the reports.
    if (ply > selDepth) selDepth = ply;

    // 4. Mate-distance pruning: no line from here can beat a mate already
    //    found closer to the root, nor lose faster than being mated here.
    if (alpha < ply - MateScore) alpha = ply - MateScore;
    if (beta > MateScore - ply) beta = MateScore - ply;
    if (alpha >= beta) return alpha;

    // 5. Transposition table: a deep enough entry whose bound settles the
    //    window ends the node; otherwise its move is searched first.
    const uint64_t nodeKey = board.key;
    Move hashMove = 0;
    if (TTEntry* entry = tt.probe(nodeKey)) {
        int stored;
        if (tt.cutoff(*entry, depth, alpha, beta, ply, stored)) return stored;
        hashMove = entry->move();
    }

    // 5a. Endgame tablebases, right after a capture or a pawn move (where
    //     the WDL tables hold exactly, the fifty-move counter being 0): a
    //     value that settles the window ends the node; otherwise the node is
    //     searched (a mate may lie beyond a proven win) and a proven win is
    //     the least, a proven loss the most it returns.
    int tbFloor = -InfiniteScore;
    int tbCeiling = InfiniteScore;
    if (tbPieces > 0 && board.halfMoveClock == 0 && depth >= tbProbeDepth * OnePly && board.castlingRights == 0 &&
        countBits(board.occupied) <= tbPieces) {
        const TbOutcome outcome = probeWdl(board);
        if (outcome != TbOutcome::Failed) {
            ++tbHits;
            Bound bound = BoundExact;
            const int value = tablebaseScore(outcome, ply, tbFiftyMoveRule != 0, bound);
            if (bound == BoundExact || (bound == BoundLower && value >= beta) ||
                (bound == BoundUpper && value <= alpha)) {
                const int stored = depth + TablebaseStoreExtraPlies * OnePly;
                tt.store(nodeKey, 0, value, stored < DeepestStoredDepth ? stored : DeepestStoredDepth, ply, bound);
                return value;
            }
            if (bound == BoundLower)
                tbFloor = value;
            else
                tbCeiling = value;
        }
    }

    // 6. Shallow nodes off the principal variation may be pruned on the
    //    static evaluation, computed lazily and at most once.
    const bool prunable = !pvNode && !inCheck && depth <= ShallowDepth;
    const bool hasPieces = board.colourPhase[us] != 0;
    int eval = 0;
    bool evalKnown = false;
    auto staticEval = [&]() {
        if (!evalKnown) {
            eval = evaluator.evaluateCached(board, alpha, beta);
            evalKnown = true;
        }
        return eval;
    };

    // 7. Razoring: far below beta near the leaves, a reduced-window
    //    quiescence search confirms that nothing tactical rescues the node.
    if (!pvNode && !inCheck && depth <= ShallowDepth && hashMove == 0 && hasPieces && std::abs(beta) < MateBound) {
        if (staticEval() + RazorMargin[plies] < beta) {
            const int threshold = beta - RazorMargin[plies];
            const int value = quiesceChild(threshold - 1, threshold, 0, ply + 1, 0, 0);
            if (value < threshold) return value;
        }
    }

    // 8. Static null move: so far above beta near the leaves that even a
    //    margin's worth of bad luck would not bring the score back.
    if (prunable && nullAllowed && hasPieces && std::abs(beta) < MateBound) {
        if (staticEval() - FutilityMargin[plies] >= beta) return eval - FutilityMargin[plies];
    }

    // 9. Null move: if passing still fails high at reduced depth, a real move
    //    would too. Not without pieces, where zugzwang is common.
    if (useNullMove && nullAllowed && !pvNode && !inCheck && hasPieces && depth >= 2 * OnePly) {
        pushKey(nodeKey);
        UndoInfo nullUndo;
        makeNullMove(board, nullUndo);

        const int reduced = depth - 4 * OnePly - OnePly * (depth >> 5);
        if (reduced > 3) prefetchBucket(tt, board.key);
        const int value = reduced <= 3 ? -quiesceChild(-beta, 1 - beta, 0, ply + 1, 0, 0)
                                       : -alphaBetaChild(-beta, 1 - beta, reduced, ply + 1, 0, 0, 0);

        unmakeNullMove(board, nullUndo);
        popKey();

        if (stopReason != StopNone) return 0;
        if (value >= beta) {
            tt.store(nodeKey, 0, value, depth, ply, BoundLower);
            return value;
        }
    }

    // 10. The line from this node starts empty.
    pvLength[ply] = 0;
    pv[ply][0] = 0;

    // 11. Internal iterative deepening: a principal-variation node without a
    //     hash move searches shallower first to find a good first move.
    if (pvNode && !inCheck && depth > 4 * OnePly && hashMove == 0 && nullAllowed) {
        alphaBetaChild(alpha, beta, depth - 2 * OnePly, ply, 1, 1, inCheck);
        const TTEntry* entry = tt.probe(nodeKey);
        hashMove = entry ? entry->move() : 0;
    }

    // 12. A stop during the steps above abandons the node.
    if (stopReason != StopNone) return 0;

    // 13. Futility: near the leaves, when even a margin above the static
    //     score cannot reach alpha, quiet moves are not worth searching.
    bool futile = false;
    int futilityValue = 0;
    if (prunable && board.phase > 8) {
        futilityValue = staticEval() + FutilityMargin[plies];
        futile = futilityValue <= alpha;
    }

    // 14. Moves come best-first from the staged picker.
    MovePicker& picker = pickers[ply];
    picker.init(hashMove, ply, inCheck);
    int moveCount = 0;
    int skipCount = 0;
    bool alphaRaised = false;
    const int limitThreshold = strengthLimited ? strengthThreshold() : 0;

    // 15. The move loop.
    Move move;
    while ((move = picker.nextMove(*this)) != 0) {
        // 15.1 Strength limitation: a weakened engine overlooks some moves,
        //      chosen by the position key so that play stays reproducible.
        if (strengthLimited && skipCount <= 1 && moveCount > 0) {
            if (static_cast<int>(nodeKey % 10000u) + 4 * depth < limitThreshold) {
                ++skipCount;
                continue;
            }
        }

        // 15.2 Legality: the picker's moves are pseudo-legal. A quiet move
        //      that step 15.5 would prune if legal and not checking is
        //      judged from attack sets without being made (the common case
        //      at a futile node); as a legal move it still counts as a node.
        if (futile && moveCount > 0 && alpha >= futilityValue && !isCaptureOrPromotion(move) &&
            movePiece(move) != King && !isPawnPushToSeventh(move, us)) {
            const QuietOutcome outcome = quietMoveOutcome(board, move);
            if (outcome == QuietOutcome::Illegal) continue;
            if (outcome == QuietOutcome::Neither) {
                ++nodes;
                ++moveCount;
                continue;
            }
        }

        // 15.3 A legal move records the node's key and counts as a node.
        UndoInfo undo;
        if (!makeSearchMove(move, undo)) continue;

        const int givesCheck = isInCheck(board);

        // 15.4 Extensions: checks and pawns about to promote are searched a
        //      ply deeper, since their consequences come late.
        const int extension = givesCheck || isPawnPushToSeventh(move, us) ? OnePly : 0;
        if (depth + extension - OnePly > 3) prefetchBucket(tt, board.key);

        // 15.5 Futility pruning of quiet moves at a futile node.
        if (futile && moveCount > 0 && extension == 0 && !isCaptureOrPromotion(move) && alpha >= futilityValue) {
            ++moveCount;
            unmakeSearchMove(move, undo);
            continue;
        }

        // 15.6 The child's depth, one ply less plus the extension.
        const int childDepth = depth + extension - OnePly;
        int value;
        if (moveCount == 0) {
            // 15.7 The first move is expected best: full window.
            value = childDepth <= 3 ? -quiesceChild(-beta, -alpha, 0, ply + 1, pvNode, givesCheck)
                                    : -alphaBetaChild(-beta, -alpha, childDepth, ply + 1, 1, pvNode, givesCheck);
        } else {
            // 15.8 Later moves. Late quiet moves are first searched shallower:
            //      good ordering makes them unlikely to matter.
            if (useLmr && moveCount > 3 && depth > 11 && !inCheck && extension == 0 &&
                picker.stage == Stage::Quiets) {
                const int reduction = ReductionTable[plies < 63 ? plies : 63][moveCount < 63 ? moveCount : 63];
                int reducedDepth = depth - OnePly - OnePly * reduction;
                if (reducedDepth <= 3) reducedDepth = OnePly;
                value = -alphaBetaChild(-alpha - 1, -alpha, reducedDepth, ply + 1, 1, 0, givesCheck);
                if (value <= alpha) {
                    ++moveCount;
                    unmakeSearchMove(move, undo);
                    if (stopReason != StopNone) return 0;
                    continue;
                }
            }
            // A null window proves the move no better than alpha; only a move
            // that beats it is searched again with the full window.
            if (childDepth <= 3) {
                value = -quiesceChild(-alpha - 1, -alpha, 0, ply + 1, 0, givesCheck);
                if (value > alpha && value < beta) value = -quiesceChild(-beta, -alpha, 0, ply + 1, 1, givesCheck);
            } else {
                value = -alphaBetaChild(-alpha - 1, -alpha, childDepth, ply + 1, 1, 0, givesCheck);
                if (value > alpha && value < beta)
                    value = -alphaBetaChild(-beta, -alpha, childDepth, ply + 1, 1, 1, givesCheck);
            }
        }

        // 15.9 Count the move and take it back; a stop abandons the node.
        ++moveCount;
        unmakeSearchMove(move, undo);
        if (stopReason != StopNone) return 0;

        // 15.10 A new best move: a cutoff is stored and, for a quiet move,
        //       remembered as killer and in the history.
        if (value > alpha) {
            if (value >= beta) {
                // A proven loss is not refuted by the search's estimate.
                if (value > tbCeiling) {
                    tt.store(nodeKey, move, tbCeiling, depth, ply, BoundUpper);
                    return tbCeiling;
                }
                tt.store(nodeKey, move, value, depth, ply, BoundLower);
                if (!isCaptureOrPromotion(move) && !inCheck) recordCutoff(move, ply, plies, us);
                return value;
            }
            alpha = value;
            alphaRaised = true;
            if (pvNode) updatePv(ply, move);
        }
    }

    // 16. End of moves: store the result, or score checkmate and stalemate.
    if (moveCount > 0) {
        // The tables' proven win or loss bounds what the search estimated.
        if (alpha < tbFloor) {
            tt.store(nodeKey, pv[ply][0], tbFloor, depth, ply, BoundLower);
            return tbFloor;
        }
        if (alpha > tbCeiling) {
            tt.store(nodeKey, pv[ply][0], tbCeiling, depth, ply, BoundUpper);
            return tbCeiling;
        }
        tt.store(nodeKey, pv[ply][0], alpha, depth, ply, alphaRaised ? BoundExact : BoundUpper);
        return alpha;
    }
    pvLength[ply] = 0;
    pv[ply][0] = 0;
    return inCheck ? ply - MateScore : DrawScore[us];
}
