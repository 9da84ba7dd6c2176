// XboardOutput: the engine's move with the hint and the ponder search that
// follow it, and the thinking lines.
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "board/move.h"
#include "protocol/commandloop.h"
#include "protocol/guimoves.h"
#include "protocol/xboard.h"
#include "search/engine.h"

namespace {

XboardProtocol& owner(ProtocolHandler* handler) { return *static_cast<XboardProtocol*>(handler); }

// The predicted reply is announced and played only when it is a legal move
// of the position after the engine's move.
bool isLegalReply(Engine& engine, Move move) {
    MoveList list;
    const int count = generateLegalMoves(engine.board, list.moves, isInCheck(engine.board));
    for (int i = 0; i < count; ++i)
        if (list.moves[i].move == move)
            return true;
    return false;
}

// The moves of a line as the GUI reads them, joined by single blanks;
// moves that would not fit are left off.
void lineToGuiText(const Move* moves, int count, int chess960, char* text, size_t size) {
    size_t length = 0;
    text[0] = '\0';
    for (int i = 0; i < count; ++i) {
        char single[MoveTextSize];
        guiMoveText(moves[i], chess960, single);
        const size_t needed = std::strlen(single) + (i > 0 ? 1 : 0);
        if (length + needed + 1 > size)
            break;
        std::snprintf(text + length, size - length, "%s%s", i > 0 ? " " : "", single);
        length += needed;
    }
}

}  // namespace

int thinkingScore(int score) {
    if (score >= MateBound)
        return XboardMateScore + (MateScore - score + 1) / 2;
    if (score <= -MateBound)
        return -XboardMateScore - (MateScore + score + 1) / 2;
    return score;
}

void formatThinkingLine(char* out, int depth, int score, const Move* pv, int pvLength,
                        uint64_t nodes, double elapsedMicros, int chess960) {
    // 127 moves of at most five characters and a blank fit.
    char pvText[1024];
    lineToGuiText(pv, pvLength, chess960, pvText, sizeof pvText);
    const auto centiseconds = static_cast<int>(elapsedMicros * 0.0001);
    std::snprintf(out, LineBufferSize, "%d %d %d %llu %s", depth, thinkingScore(score), centiseconds,
                  static_cast<unsigned long long>(nodes), pvText);
}

void XboardOutput::reportBestMove(int stopReason) {
    XboardProtocol& xboard = owner(handler);
    xboard.bestMoveReported = 1;
    const int keptMove = xboard.opponentMoveKept;
    xboard.opponentMoveKept = 0;

    // 1. Aborted: nothing was played, so nothing is announced.
    if (stopReason == StopAborted) {
        if (settings->newGamePending) {
            settings->newGamePending = 0;
            xboard.resetGame();
        } else if (settings->infiniteSearch) {
            settings->infiniteSearch = 0;  // end of analysis
        }
        return;
    }

    // 2. A ponder search was stopped and has taken its guess back. When the
    //    opponent's real move stopped it, that move is played now and
    //    answered; otherwise (stopped by a command, or it ended by itself)
    //    the engine waits for the opponent's move.
    if (stopReason == StopPondering) {
        if (!keptMove) {
            if (!settings->ponderOption)
                settings->ponderSearch = 0;
            return;
        }
        if (applyMoveText(*engine, xboard.opponentMoveText)) {
            settings->ponderSearch = 0;
            if (!xboard.forceMode)
                xboard.requestSearch(XboardNormalSearch);
        }
        return;
    }

    // An analysis search that ended by itself or by "move now" has played
    // nothing on the board: no move, no hint.
    if (settings->infiniteSearch) {
        settings->infiniteSearch = 0;
        return;
    }

    // 3. The engine's move.
    char moveText[MoveTextSize];
    guiMoveText(engine->lastMove, engine->board.chess960, moveText);
    settings->expectedMove = settings->ponderOption ? engine->ponderMove : 0;
    if (settings->expectedMove != 0 && !isLegalReply(*engine, settings->expectedMove))
        settings->expectedMove = 0;
    if (stopReason <= StopNormal && settings->movesPerControl != 0) {
        // Time-control countdown: a new control starts after the last move.
        if (settings->movesLeft == 1)
            settings->movesLeft = settings->movesPerControl;
        else
            --settings->movesLeft;
    }
    sendToGui("move %s", moveText);

    // 4. Hint and ponder search on the predicted reply.
    if (settings->ponderOption) {
        settings->ponderSearch = 0;
        if (settings->expectedMove != 0) {
            char hintText[MoveTextSize];
            guiMoveText(settings->expectedMove, engine->board.chess960, hintText);
            sendToGui("Hint: %s", hintText);
            if (applyMoveText(*engine, hintText)) {
                settings->ponderSearch = 1;
                xboard.requestSearch(XboardPonderSearch);
            }
        }
    }
}

void XboardOutput::reportPv(int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                            double elapsedMicros, unsigned, int) {
    if (!owner(handler).postThinking)
        return;
    char line[LineBufferSize];
    formatThinkingLine(line, depth, score, pv, pvLength, nodes, elapsedMicros, engine->board.chess960);
    sendLine(line);
}

void XboardOutput::reportMultiPv(int, int depth, int score, const Move* pv, int pvLength,
                                 uint64_t nodes, double elapsedMicros, unsigned selDepth, int bound) {
    reportPv(depth, score, pv, pvLength, nodes, elapsedMicros, selDepth, bound);
}

void XboardOutput::reportHashFull(int) {}

void XboardOutput::reportDepth(int) {}

void XboardOutput::pollInput() { pollInputLine(*settings); }

void XboardOutput::reportCurrentMove(Move, int) {}

void XboardOutput::reportRootScore(int) {}

void XboardOutput::reportString(const char* text) { sendLine(text); }
