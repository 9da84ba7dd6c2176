// The root search: book probe, root move ordering, iterative deepening with
// aspiration windows and multiple principal variations, progress reports,
// the clock-mode stopping rules, and playing the chosen move.
#include <cstring>

#include "board/bits.h"
#include "board/makemove.h"
#include "log/logger.h"
#include "search/aspiration.h"
#include "search/engine.h"

namespace {

constexpr double CurrentMoveReportMicros = 2000000.0;
constexpr double ClockIterationShare = 0.6;

// How a root move's tablebase value ranks, higher first. Wins come first,
// the nearest capture or pawn move that keeps the win first among them, so
// that every move makes progress against the fifty-move rule; then draws,
// with the fifty-move rule counted a cursed win before a plain draw before a
// blessed loss; then losses, the longest resistance first.
int tablebaseRank(const TbMoveValue& value, bool fiftyMoveRule) {
    constexpr int ClassStep = 1 << 20;
    constexpr int LongestDistance = ClassStep - 1;
    const int distance = value.dtz < LongestDistance ? value.dtz : LongestDistance;
    switch (value.outcome) {
    case TbOutcome::Win: return 2 * ClassStep + (LongestDistance - distance);
    case TbOutcome::CursedWin: return fiftyMoveRule ? ClassStep + 2 : 2 * ClassStep + (LongestDistance - distance);
    case TbOutcome::Draw: return ClassStep + 1;
    case TbOutcome::BlessedLoss: return fiftyMoveRule ? ClassStep : distance;
    default: return distance;
    }
}

}  // namespace

// Keeps only the root moves named in searchMoves (all of them when none of
// the named moves is legal here, so a search always has a move to play).
void Engine::restrictRootMoves() {
    if (searchMoveCount <= 0) return;
    MoveEntry* moves = pickers[MaxPly].moves.moves;
    int kept = 0;
    for (int k = 0; k < rootMoveCount; ++k) {
        for (int r = 0; r < searchMoveCount; ++r) {
            if (moves[k].move == searchMoves[r]) {
                moves[kept++] = moves[k];
                break;
            }
        }
    }
    if (kept > 0) rootMoveCount = kept;
}

// When the root is in the tables, only the root moves of the best rank stay
// (see tablebaseRank): ranked from the DTZ tables when they hold the root,
// else from the WDL tables after each move (which keeps every win and draw
// but knows nothing of the distance). rootTbScore becomes the root's value.
// On the search's own thread, before the helpers start.
void Engine::rankRootByTablebases() {
    rootTbRanked = 0;
    rootTbScore = 0;
    const int largest = tablebaseLargest();
    tbPieces = largest < tbProbeLimit ? largest : tbProbeLimit;
    // A FEN may leave the side not to move in check; no position of such a
    // search is one the tables know.
    if (leftKingAttacked(board)) tbPieces = 0;
    if (tbPieces == 0 || board.castlingRights != 0 || countBits(board.occupied) > tbPieces) return;

    MoveEntry* moves = pickers[MaxPly].moves.moves;
    TbMoveValue values[MaxMoves];
    if (probeRoot(board, moves, rootMoveCount, values)) {
        ++tbHits;
    } else {
        for (int k = 0; k < rootMoveCount; ++k) {
            UndoInfo undo;
            makeMove(board, moves[k].move, undo);
            const TbOutcome outcome = probeWdl(board);
            unmakeMove(board, moves[k].move, undo);
            if (outcome == TbOutcome::Failed) return;
            ++tbHits;
            values[k].outcome = invertOutcome(outcome);
            values[k].dtz = 0;
        }
    }

    const bool fiftyMoveRule = tbFiftyMoveRule != 0;
    int best = 0;
    for (int k = 1; k < rootMoveCount; ++k)
        if (tablebaseRank(values[k], fiftyMoveRule) > tablebaseRank(values[best], fiftyMoveRule)) best = k;
    const int bestRank = tablebaseRank(values[best], fiftyMoveRule);
    Bound bound = BoundExact;
    rootTbScore = tablebaseScore(values[best].outcome, 0, fiftyMoveRule, bound);
    int kept = 0;
    for (int k = 0; k < rootMoveCount; ++k)
        if (tablebaseRank(values[k], fiftyMoveRule) == bestRank) moves[kept++] = moves[k];
    rootMoveCount = kept;
    pickers[MaxPly].moves.count = kept;
    rootTbRanked = 1;
}

// The score a report shows: with a root ranked from the tables, the tables'
// value of the root, unless the search has found a mate; an exact value.
int Engine::reportedScore(int score) const { return rootTbRanked && !isMateScore(score) ? rootTbScore : score; }

int Engine::reportedBound(int score, int bound) const {
    return rootTbRanked && !isMateScore(score) ? static_cast<int>(BoundExact) : bound;
}

// Root ordering: each move gets the negated quiescence value of the position
// after it, a cheap estimate that puts captures that win material first.
void Engine::orderRootMoves() {
    MoveList& root = pickers[MaxPly].moves;
    for (int k = 0; k < rootMoveCount; ++k) {
        const Move move = root.moves[k].move;
        UndoInfo undo;
        pushKey(board.key);
        makeMove(board, move, undo);
        const int givesCheck = isInCheck(board);
        pvLength[1] = 0;
        pv[1][0] = 0;
        int score;
        if (stopReason != StopNone || !poll())
            score = 0;
        else if (isInsufficientMaterial())
            score = -DrawScore[board.sideToMove];
        else
            score = -quiesce(-MateScore, MateScore, -1, 1, 1, givesCheck);
        unmakeMove(board, move, undo);
        popKey();
        root.moves[k].score = score;
    }
    sortMoves(root.moves, rootMoveCount);
    nodes = 0;
}

// One aspiration window at the root. Returns the window's score; a stop
// leaves the partial result in pv[0] and alpha in the returned value.
int Engine::searchRootWindow(int iteration, int low, int high, int inCheck) {
    MoveList& root = pickers[MaxPly].moves;
    const int us = board.sideToMove;
    const uint64_t rootKey = board.key;
    const int depth = OnePly * iteration;

    // No line yet; the window to search.
    pvLength[0] = 0;
    pv[0][0] = 0;
    if (reportingCurrentMove) output->reportDepth(iteration);
    rootReply = 0;
    int alpha = low;
    const int beta = high;
    bool alphaRaised = false;

    // Principal-variation search over the root list: the first move with
    // the full window, the others with a null window first.
    for (int k = 0; k < rootMoveCount; ++k) {
        const Move move = root.moves[k].move;
        if (multiPv > 1) {
            bool excluded = false;
            for (int x = 0; x < excludedCount; ++x)
                if (excludedMoves[x] == move) excluded = true;
            if (excluded) continue;
        }
        UndoInfo undo;
        pushKey(rootKey);
        makeMove(board, move, undo);
        ++nodes;
        if (reportingCurrentMove) output->reportCurrentMove(move, k + 1);
        const int givesCheck = isInCheck(board);
        const int extension = givesCheck || isPawnPushToSeventh(move, us) || rootMoveCount == 1 ? OnePly : 0;
        const int childDepth = depth + extension - OnePly;
        pvLength[1] = 0;
        pv[1][0] = 0;

        auto child = [&](int childAlpha, int childBeta, int pvNode) {
            if (stopReason != StopNone || !poll()) return 0;
            if (isInsufficientMaterial()) return -DrawScore[board.sideToMove];
            if (childDepth <= 3) return -quiesce(childAlpha, childBeta, 0, 1, pvNode, givesCheck);
            return -alphaBeta(childAlpha, childBeta, childDepth, 1, 1, pvNode, givesCheck);
        };
        int value;
        if (k == 0) {
            value = child(-beta, -alpha, 1);
        } else {
            value = child(-alpha - 1, -alpha, 0);
            if (value > alpha && value < beta) value = child(-beta, -alpha, 1);
        }

        unmakeMove(board, move, undo);
        popKey();
        if (stopReason != StopNone) return alpha;

        if (value > alpha) {
            updatePv(0, move);
            if (value >= beta) {
                tt.store(rootKey, move, value, depth, 0, BoundLower);
                if (!isCaptureOrPromotion(move) && !inCheck) recordCutoff(move, 0, iteration, us);
                return value;
            }
            alpha = value;
            alphaRaised = true;
        }
    }

    // Every move searched.
    rootReply = rootMoveCount == 1 ? 1 : 0;
    tt.store(rootKey, pv[0][0], alpha, depth, 0, alphaRaised ? BoundExact : BoundUpper);
    return alpha;
}

// Orders the lines best first: deeper lines first, then higher scores.
void Engine::sortPvLines() {
    for (int a = 0; a < pvLineCount; ++a)
        for (int b = a + 1; b < pvLineCount; ++b)
            if (pvLines[b].depth > pvLines[a].depth ||
                (pvLines[b].depth == pvLines[a].depth && pvLines[b].score > pvLines[a].score)) {
                const PvLine swapped = pvLines[a];
                pvLines[a] = pvLines[b];
                pvLines[b] = swapped;
            }
}

// Reports every line of a multi-line search with the given bound.
void Engine::reportLines(int bound, double elapsed) {
    for (int j = 0; j < pvLineCount; ++j)
        output->reportMultiPv(j + 1, pvLines[j].depth, reportedScore(pvLines[j].score), pvLines[j].line,
                              pvLines[j].length, searchedNodes(), elapsed, static_cast<unsigned>(selDepth),
                              reportedBound(pvLines[j].score, bound));
}

// The report of an exact (or stopped partial) result.
void Engine::reportExact(int score, int line, double elapsed) {
    if (pvLineCount == 1) {
        output->reportPv(pvLines[0].depth, reportedScore(score), pvLines[0].line, pvLines[0].length,
                         searchedNodes(), elapsed, static_cast<unsigned>(selDepth), BoundExact);
        return;
    }
    sortPvLines();
    if (line == pvLineCount - 1 || reportingCurrentMove) reportLines(BoundExact, elapsed);
}

// The book: a book move that is legal here is played without search.
// It is reported as a normal end of search whatever the previous search left
// in stopReason, and without a stale ponder move. Returns 1 when it played.
int Engine::playBookMove() {
    if (!useBook || gameRecordCount >= bookDepth) return 0;
    const Move bookMove = probeBook();
    nodes = 0;
    const MoveList& root = pickers[MaxPly].moves;
    for (int k = 0; k < rootMoveCount && bookMove; ++k) {
        if (root.moves[k].move == bookMove) {
            completedDepth = 1;
            stopReason = StopNormal;
            ponderMove = 0;
            finish(bookMove);
            return 1;
        }
    }
    return 0;
}

// Fresh ordering tables, limits and lines for this search.
void Engine::prepareIterations() {
    // Ordering tables, the poll counter and the time budget.
    std::memset(history, 0, sizeof(history));
    std::memset(killers, 0, sizeof(killers));
    pollCounter = 0;
    stopReason = StopNone;
    computeTimeBudget();

    // No line, no ponder move yet; a new age for the table's entries.
    ponderMove = 0;
    reportingCurrentMove = 0;
    pvLength[0] = 0;
    pv[0][0] = 0;
    selDepth = 0;
    tt.newSearch();
    ++searchCount;

    // Lines to search: several only outside clock mode.
    const int requestedLines = searchMode == ModeClock ? 1 : multiPv;
    pvLineCount = requestedLines < rootMoveCount ? requestedLines : rootMoveCount;
    if (pvLineCount > MaxPvLines) pvLineCount = MaxPvLines;
    if (pvLineCount < 1) pvLineCount = 1;
    for (int j = 0; j < pvLineCount; ++j) {
        pvLines[j].previousScore = 0;
        pvLines[j].score = 0;
        pvLines[j].depth = 0;
        pvLines[j].length = 0;
        pvLines[j].line[0] = 0;
    }

    // Root ordering by quiescence values.
    orderRootMoves();
}

// One principal variation's search in an iteration: an aspiration window
// around the previous score once the scores have settled (most iterations
// confirm it cheaply), searched until the score falls inside it or the
// search stops.
// Returns the line's last exact score (its previous score when none came);
// `elapsed` is the time of the last look at the clock.
int Engine::searchLine(int iteration, int line, int inCheck, double& elapsed) {
    PvLine& pvLine = pvLines[line];
    // The window starts around the line's last score.
    int lastScore = pvLine.previousScore;
    AspirationWindow window = AspirationWindow::around(iteration, lastScore);

    // Search the window until the score falls inside it.
    for (;;) {
        const int score = searchRootWindow(iteration, window.low, window.high, inCheck);

        // A stop ends the line with what it found so far.
        elapsed = elapsedMicroseconds();
        if (stopReason != StopNone) {
            // Stopped: a move that completed and raised alpha is still the
            // best this iteration found.
            if (pvLength[0] > 0) {
                pvLine.length = pvLength[0];
                std::memcpy(pvLine.line, pv[0], sizeof(Move) * pvLength[0]);
                pvLine.depth = iteration;
                pvLine.score = score;
                lastScore = score;
                reportExact(score, line, elapsed);
            }
            return lastScore;
        }

        // Long searches also tell which root move is searched.
        if (elapsed > CurrentMoveReportMicros) reportingCurrentMove = 1;

        // Compare with the window; a fail widens the failing side, doubling
        // the step each time.
        pvLine.score = score;
        const int bound = window.update(score);
        if (bound == BoundExact) lastScore = score;

        // Keep the line found.
        if (pvLength[0] > 0) {
            pvLine.length = pvLength[0];
            std::memcpy(pvLine.line, pv[0], sizeof(Move) * pvLength[0]);
            pvLine.depth = iteration;
        }

        // After a fail: report it on long searches and in the test suite,
        // then search the wider window.
        if (bound != BoundExact) {
            if (reportingCurrentMove || testSuiteRunning) {
                if (pvLineCount == 1)
                    output->reportPv(pvLines[0].depth, reportedScore(score), pvLines[0].line, pvLines[0].length,
                                     searchedNodes(), elapsed, static_cast<unsigned>(selDepth),
                                     reportedBound(score, bound));
                else
                    reportLines(bound, elapsed);
            }
            if (stopReason != StopNone) return lastScore;
            continue;
        }

        // An exact result is reported.
        if (pvLength[0] > 0) reportExact(score, line, elapsed);
        return lastScore;
    }
}

// Clock mode stops early: a forced move, a mate found, or too little time
// left to finish another iteration. A "go mate" search ends once the mate it
// asked for is proven.
void Engine::checkIterationStops(int iteration, int lastScore, double elapsed) {
    if (searchMode == ModeClock && !pondering && stopReason == StopNone) {
        if (rootReply == 1) stopReason = StopNormal;
        if (iteration >= 6 && isMateScore(lastScore)) stopReason = StopNormal;
        if (iteration >= 2 && elapsed > ClockIterationShare * static_cast<double>(timeBudget))
            stopReason = StopNormal;
    }
    if (mateLimit > 0 && !pondering && stopReason == StopNone && pvLines[0].depth == iteration &&
        pvLines[0].score >= MateBound && (MateScore - pvLines[0].score + 1) / 2 <= mateLimit) {
        stopReason = StopNormal;
        mateFound = 1;
    }
}

// The best line's move (returned) goes to the front of the root list, so
// the next iteration searches it first; its reply is the ponder move.
Move Engine::bestLineToFront() {
    const Move bestMove = pvLines[0].line[0];
    ponderMove = pvLines[0].length > 1 ? pvLines[0].line[1] : 0;
    MoveList& root = pickers[MaxPly].moves;
    int position = 0;
    while (position < rootMoveCount && root.moves[position].move != bestMove) ++position;
    if (position > 0 && position < rootMoveCount) {
        const MoveEntry front = root.moves[position];
        std::memmove(root.moves + 1, root.moves, sizeof(MoveEntry) * position);
        root.moves[0] = front;
    }
    return bestMove;
}

int Engine::think(int ponder) {
    // The clock runs from here, book probe included. Every search counts its
    // own nodes: a node limit must not see the previous search's.
    // A ponder search is one whatever the Ponder option says: the front end
    // asked for it and waits for ponderhit or stop.
    startClock();
    pondering = ponder ? 1 : 0;
    searching = 1;
    nodes = 0;
    tbHits = 0;
    rootTbRanked = 0;
    helpersInSearch = false;
    resultMove = 0;
    mateFound = 0;

    // Legal root moves, restricted to the requested ones when there are any;
    // nothing to do without one.
    const int inCheck = isInCheck(board);
    MoveList& root = pickers[MaxPly].moves;
    rootMoveCount = generateLegalMoves(board, root.moves, inCheck);
    restrictRootMoves();
    root.count = rootMoveCount;
    if (rootMoveCount == 0) {
        searching = 0;
        return 1;
    }

    if (playBookMove()) return 1;
    rankRootByTablebases();
    prepareIterations();
    startHelpers();
    const int limit = iterationLimit();

    Move bestMove = 0;
    double elapsed = 0.0;
    int lastScore = 0;

    // Iterative deepening: each iteration's best move is searched first in
    // the next, and the table fills with bounds that make it cheap.
    for (int iteration = 1;; ++iteration) {
        // The helpers learn which iteration the main search starts; every
        // line keeps its last score for the aspiration window.
        if (helpers) helpers->publishIteration(iteration);
        excludedCount = 0;
        for (int j = 0; j < pvLineCount; ++j) pvLines[j].previousScore = pvLines[j].score;

        // One principal variation after the other; the next line must find
        // another move.
        for (int j = 0; j < pvLineCount; ++j) {
            lastScore = searchLine(iteration, j, inCheck, elapsed);
            if (stopReason != StopNone) break;
            if (j != pvLineCount - 1) excludedMoves[excludedCount++] = pv[0][0];
        }

        checkIterationStops(iteration, lastScore, elapsed);
        if (pvLines[0].length > 0) bestMove = bestLineToFront();

        // The end: stopped (the last iteration did not complete) or the
        // depth limit reached.
        if (stopReason != StopNone) {
            completedDepth = iteration - 1;
            break;
        }
        if (iteration >= limit) {
            completedDepth = iteration;
            stopReason = StopNormal;
            break;
        }
    }

    // A search stopped before any root move completed still answers with a
    // legal move: the first of the ordered root list.
    if (bestMove == 0 && stopReason != StopAborted) bestMove = root.moves[0].move;
    stopHelpers();
    if (clearHashAfterSearch) {
        clearHashAfterSearch = false;
        tt.clear();
    }
    finish(bestMove);
    return 1;
}

// Finish: play the move on the board and the game record (not after an
// analysis or a ponder search) and report it.
void Engine::finish(Move bestMove) {
    resultMove = bestMove;
    // Finish 1. Aborted: nothing is played.
    if (stopReason == StopAborted) {
        searching = 0;
        output->reportBestMove(StopAborted);
        return;
    }

    if (!pondering) {
        // Finish 2.
        if (bestMove) {
            if (searchMode == ModeInfinite) {
                lastMove = bestMove;
            } else {
                if (!playGameMove(bestMove))
                    logger.logWrite(LogError, "Game record : out of memory, move not recorded");
                lastMove = bestMove;
            }
        }
    } else {
        // Finish 3. The guessed reply is on the board: take it back.
        pondering = 0;
        if (stopReason == StopPondering) {
            if (!takeBackGameMove()) lastMove = 0;
        } else {
            stopReason = StopPondering;
            takeBackGameMove();
            lastMove = bestMove;
        }
    }

    // Finish 4.
    output->reportBestMove(stopReason);
    searching = 0;
}
