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

// The moves of a line as the GUI reads them, joined by single blanks;
// moves that would not fit are left off.
void lineToGuiText(const Move* moves, int count, int chess960, char* text, size_t size) {
    size_t length = 0;
    text[0] = '\0';
    for (int i = 0; i < count; ++i) {
        char single[MoveTextSize];
        guiMoveText(moves[i], chess960, single);
        const size_t needed = std::strlen(single) + (i > 0 ? 1 : 0);
        if (length + needed + 1 > size) break;
        std::snprintf(text + length, size - length, "%s%s", i > 0 ? " " : "", single);
        length += needed;
    }
}

}  // namespace

int thinkingScore(int score) {
    if (score >= MateBound) return XboardMateScore + (MateScore - score + 1) / 2;
    if (score <= -MateBound) return -XboardMateScore - (MateScore + score + 1) / 2;
    return score;
}

void formatThinkingLine(char* out, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                        double elapsedMicros, int chess960) {
    // 127 moves of at most five characters and a blank fit.
    char pvText[1024];
    lineToGuiText(pv, pvLength, chess960, pvText, sizeof pvText);
    const auto centiseconds = static_cast<int>(elapsedMicros * 0.0001);
    std::snprintf(out, LineBufferSize, "%d %d %d %llu %s", depth, thinkingScore(score), centiseconds,
                  static_cast<unsigned long long>(nodes), pvText);
}

// The move goes out from XboardProtocol::finishSearch once think has
// returned: what follows it (hint, ponder search, a new game) is the
// session's business, not the output's.
void XboardOutput::reportBestMove(int) {}

void XboardOutput::reportPv(int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                            double elapsedMicros, unsigned, int) {
    if (!postThinking) return;
    char line[LineBufferSize];
    formatThinkingLine(line, depth, score, pv, pvLength, nodes, elapsedMicros, engine->board.chess960);
    sendLine(line);
}

void XboardOutput::reportMultiPv(int, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                                 double elapsedMicros, unsigned selDepth, int bound) {
    reportPv(depth, score, pv, pvLength, nodes, elapsedMicros, selDepth, bound);
}

void XboardOutput::reportHashFull(int) {}

void XboardOutput::reportDepth(int) {}

bool XboardOutput::inputWaiting() { return inputLineWaiting(*settings); }

void XboardOutput::pollInput() { pollInputLine(*settings); }

void XboardOutput::reportCurrentMove(Move, int) {}

void XboardOutput::reportRootScore(int) {}

void XboardOutput::reportString(const char* text) { sendLine(text); }
