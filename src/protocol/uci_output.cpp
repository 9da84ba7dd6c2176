// UciOutput: the search's reports as UCI lines (info, bestmove), and the
// reading of input lines that arrive while a search runs.
#include <climits>
#include <cstdio>
#include <cstring>

#include "board/move.h"
#include "protocol/commandloop.h"
#include "protocol/settings.h"
#include "protocol/uci.h"
#include "search/engine.h"

namespace {

// Truncates a non-negative double into the int range (times are printed as
// 32-bit numbers; a very short time must not overflow them).
int truncateToInt(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

// Nodes a second over `micros` microseconds. The speed is printed in 64 bits:
// a search with many threads may pass 2^31 nodes a second, and a count of
// this search's own nodes over its own time never comes near 2^64.
unsigned long long nodesPerSecond(uint64_t nodes, double micros) {
    const double speed = static_cast<double>(nodes) * 1000000.0 / micros;
    if (!(speed > 0.0)) return 0;
    if (speed >= 18446744073709551615.0) return ULLONG_MAX;
    return static_cast<unsigned long long>(speed);
}

void moveText(Move move, int chess960, char* out) {
    if (move == NullMove)
        std::strcpy(out, "0000");
    else
        moveToText(move, chess960, out);
}

}  // namespace

const char* uciScoreKind(int score) { return isMateScore(score) ? "mate" : "cp"; }

int uciScoreValue(int score) {
    if (score <= -MateBound) return -((score + MateScore) / 2);
    if (score >= MateBound) return (MateScore - score) / 2 + 1;
    return score;
}

const char* uciBoundText(int bound) {
    if (bound == BoundUpper) return "upperbound ";
    if (bound == BoundLower) return "lowerbound ";
    return "";
}

void formatUciInfo(char* out, int multiPvIndex, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                   double elapsedMicros, unsigned selDepth, int bound, int chess960) {
    // 127 moves of at most 6 characters each fit easily.
    char pvText[2048];
    movesToText(pv, pvLength, pvText, sizeof pvText, chess960);

    // A zero time is shown as 16 ms and the speed computed over 16 ms.
    int time = 16;
    unsigned long long nps = nodesPerSecond(nodes, 16000.0);
    if (elapsedMicros != 0.0) {
        time = truncateToInt(elapsedMicros * 0.001);
        nps = nodesPerSecond(nodes, elapsedMicros);
    }

    char prefix[32] = "";
    if (multiPvIndex > 0) std::snprintf(prefix, sizeof prefix, "multipv %d ", multiPvIndex);
    std::snprintf(out, LineBufferSize,
                  "info %sdepth %d seldepth %d score %s %d %stime %d nodes %llu nps %llu pv %s", prefix, depth,
                  static_cast<int>(selDepth), uciScoreKind(score), uciScoreValue(score), uciBoundText(bound), time,
                  static_cast<unsigned long long>(nodes), nps, pvText);
}

void formatBestMove(char* out, Move best, Move ponder, int chess960) {
    char bestText[MoveTextSize];
    moveText(best, chess960, bestText);
    if (ponder == NullMove) {
        std::snprintf(out, BestMoveTextSize, "bestmove %.5s", bestText);
        return;
    }
    char ponderText[MoveTextSize];
    moveText(ponder, chess960, ponderText);
    std::snprintf(out, BestMoveTextSize, "bestmove %.5s ponder %.5s", bestText, ponderText);
}

// The move goes out from UciProtocol::finishSearch once think has returned:
// whether it is sent or held depends on the session, which the output does
// not keep.
void UciOutput::reportBestMove(int) {}

void UciOutput::reportPv(int depth, int score, const Move* pv, int pvLength, uint64_t nodes, double elapsedMicros,
                         unsigned selDepth, int bound) {
    char line[LineBufferSize];
    formatUciInfo(line, 0, depth, score, pv, pvLength, nodes, elapsedMicros, selDepth, bound,
                  engine->board.chess960);
    sendLine(line);
}

void UciOutput::reportMultiPv(int index, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                              double elapsedMicros, unsigned selDepth, int bound) {
    char line[LineBufferSize];
    formatUciInfo(line, index, depth, score, pv, pvLength, nodes, elapsedMicros, selDepth, bound,
                  engine->board.chess960);
    sendLine(line);
}

void UciOutput::reportHashFull(int permille) { sendToGui("info hashfull %d", permille); }

void UciOutput::reportDepth(int depth) { sendToGui("info depth %d", depth); }

bool UciOutput::inputWaiting() { return inputLineWaiting(*settings); }

void UciOutput::pollInput() { pollInputLine(*settings); }

void UciOutput::reportCurrentMove(Move move, int moveNumber) {
    char text[MoveTextSize];
    moveToText(move, engine->board.chess960, text);
    sendToGui("info currmove %s currmovenumber %d", text, moveNumber);
}

void UciOutput::reportRootScore(int score) { sendToGui("info depth 0 score %d", score); }

void UciOutput::reportString(const char* text) { sendToGui("info string %s", text); }
