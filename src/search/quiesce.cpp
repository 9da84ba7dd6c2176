// Quiescence search: captures, promotions and (at its first ply) quiet checks
// below the main search, so that the static evaluation is only trusted in
// positions where nothing is hanging.
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "search/engine.h"
#include "search/quietchecks.h"

int Engine::quiesceChild(int alpha, int beta, int qDepth, int ply, int pvNode, int inCheck) {
    pvLength[ply] = 0;
    pv[ply][0] = 0;
    if (stopReason != StopNone) return 0;
    if (!poll()) return 0;
    if (ply > MaxSearchPly) return DrawScore[board.sideToMove];
    if (isInsufficientMaterial()) return DrawScore[board.sideToMove];
    return quiesce(alpha, beta, qDepth, ply, pvNode, inCheck);
}

int Engine::quiesce(int alpha, int beta, int qDepth, int ply, int pvNode, int inCheck) {
    const int us = board.sideToMove;

    // 1. Fifty-move rule: a draw unless the side to move is checkmated.
    if (board.halfMoveClock >= 100 && (!inCheck || countLegalMoves(board) > 0)) return DrawScore[us];

    // 2. Repetition: one earlier occurrence within the clock is a draw, which
    //    keeps the search from chasing perpetual lines.
    if (isRepetition()) return DrawScore[us];

    // 3. Move list. In check every evasion is tried and there is no stand pat
    //    (the side to move cannot choose to do nothing). Otherwise the static
    //    score is a lower bound: the side to move may decline every capture.
    MoveList& list = pickers[ply].moves;
    int count;
    if (inCheck) {
        count = generateEvasions(board, list.moves);
        scoreQuiescenceMoves(list.moves, count, us, history);
    } else {
        const int standPat = evaluator.evaluateCached(board, alpha, beta);
        if (standPat > alpha) {
            if (standPat >= beta) return standPat;
            alpha = standPat;
        }
        count = generateCaptures(board, list.moves);
        scoreQuiescenceCaptures(list.moves, count);
    }
    list.count = count;

    // 4. The line from this node starts empty.
    pvLength[ply] = 0;
    pv[ply][0] = 0;
    int legalMoves = 0;

    // 5. Captures (or evasions), best first. Under-promotions are never worth
    //    it here, and a capture that loses material by exchange is skipped
    //    unless it answers a check.
    for (int i = 0; i < count; ++i) {
        const Move move = list.moves[i].move;
        const int score = list.moves[i].score;
        if (score == QuiescenceNeverScore) continue;
        if (!inCheck && score <= QuiescenceLosingScore && staticExchange(board, move) < 0) continue;

        UndoInfo undo;
        if (!makeSearchMove(move, undo)) continue;
        ++legalMoves;
        const int givesCheck = isInCheck(board);

        pvLength[ply + 1] = 0;
        pv[ply + 1][0] = 0;
        int value;
        if (stopReason != StopNone || !poll())
            value = 0;
        else if (ply + 1 > MaxSearchPly || isInsufficientMaterial())
            value = -DrawScore[board.sideToMove];
        else
            value = -quiesce(-beta, -alpha, qDepth - 1, ply + 1, pvNode, givesCheck);

        unmakeSearchMove(move, undo);
        if (stopReason != StopNone) return 0;

        if (value > alpha) {
            if (value >= beta) return value;
            alpha = value;
            if (pvNode) {
                updatePv(ply, move);
            }
        }
    }

    // 6. Quiet checks, only at the first quiescence ply: they find the mates
    //    and forks that follow a check without letting the tree explode.
    if (!inCheck && qDepth >= 0) {
        count = generateQuietChecks(board, list.moves);
        scoreQuiescenceMoves(list.moves, count, us, history);
        list.count = count;
        for (int i = 0; i < count; ++i) {
            const Move move = list.moves[i].move;
            if (staticExchange(board, move) < 0) continue;

            UndoInfo undo;
            if (!makeSearchMove(move, undo)) continue;
            ++legalMoves;
            const int value = -quiesceChild(-beta, -alpha, qDepth - 1, ply + 1, pvNode, 1);
            unmakeSearchMove(move, undo);
            if (stopReason != StopNone) return 0;

            if (value > alpha) {
                if (value >= beta) return value;
                alpha = value;
                if (pvNode) {
                    updatePv(ply, move);
                }
            }
        }
    }

    // 7. No legal evasion: checkmate, scored by distance so shorter mates win.
    if (inCheck && legalMoves == 0) {
        pvLength[ply] = 0;
        pv[ply][0] = 0;
        return ply - MateScore;
    }
    return alpha;
}
