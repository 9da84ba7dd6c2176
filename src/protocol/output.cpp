/*
 * Search reports become console lines: formatConsoleLine builds a line from the depth, time,
 * nodes, speed, score and principal variation, and the two report methods print it, flush it and
 * copy it into the log. The first line of a report begins with the depth, selective depth and
 * bound; later Multi-PV lines are indented by the same width instead.
 */
#include "protocol/output.h"

#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "board/move.h"
#include "log/logger.h"
#include "search/score.h"

void formatConsoleLine(char* out, int index, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                       double elapsedMicros, unsigned selDepth, int bound) {
    // Principal variation in the long descriptive form, one blank after each
    // move. It leaves room in the line for the figures before it, so the
    // line is never cut (a variation of the longest kind takes under a third).
    constexpr size_t FiguresRoom = 256;
    char pvText[LineBufferSize - FiguresRoom];
    size_t used = 0;
    pvText[0] = '\0';
    for (int i = 0; i < pvLength; ++i) {
        char moveText[MoveTextSize];
        moveToLongText(pv[i], moveText);
        const size_t length = std::strlen(moveText);
        // The 2 keeps room for the blank after the move and the terminator; moves that do not fit
        // are dropped from the end.
        if (used + length + 2 > sizeof pvText) break;
        std::memcpy(pvText + used, moveText, length);
        used += length;
        pvText[used++] = ' ';
        pvText[used] = '\0';
    }

    char timeText[ElapsedTextSize];
    formatElapsed(elapsedMicros, timeText);

    // Thousands of nodes per second; a zero time counts as 16 ms.
    const double micros = elapsedMicros == 0.0 ? 16000.0 : elapsedMicros;
    // Nodes per microsecond times 1000 is nodes per millisecond, which equals thousands per
    // second: 2,000,000 nodes in 1,000,000 µs gives 2000.
    const auto speed = static_cast<float>(static_cast<double>(nodes) * 1000.0 / micros);

    char scoreText[32];
    // Mates count in full moves: MateScore - 1 gives +M1 through (1 / 2) + 1, and -MateScore + 2
    // gives -M1; other scores are centipawns, so 37 prints as +0.37.
    if (score <= -MateBound)
        std::snprintf(scoreText, sizeof scoreText, "-M%d", (score + MateScore) / 2);
    else if (score >= MateBound)
        std::snprintf(scoreText, sizeof scoreText, "+M%d", (MateScore - score) / 2 + 1);
    else if (score >= 0)
        std::snprintf(scoreText, sizeof scoreText, "+%.2f",
                      static_cast<double>(static_cast<float>(score) * 0.01f));
    else
        std::snprintf(scoreText, sizeof scoreText, "%.2f", static_cast<double>(static_cast<float>(score) * 0.01f));

    // Bound 1 marks the line '-', 2 marks it '+', and 0 or any other value leaves a blank.
    const char boundChar = (bound >= 0 && bound <= 2) ? " -+"[bound] : ' ';
    // "%2d/%-2u%c " takes seven characters while depth and selective depth stay under 100,
    // matching the seven blanks of the lines after the first.
    if (index == 1)
        std::snprintf(out, LineBufferSize, "%2d/%-2u%c %s %llu %6d %7s %s", depth, selDepth, boundChar, timeText,
                      static_cast<unsigned long long>(nodes), static_cast<int>(speed), scoreText, pvText);
    else
        std::snprintf(out, LineBufferSize, "       %s %llu %6d %7s %s", timeText,
                      static_cast<unsigned long long>(nodes), static_cast<int>(speed), scoreText, pvText);
}

namespace {

void writeConsoleLine(const char* line) {
    std::printf("%s\n", line);
    // Flushed at once so the console shows each line while the search goes on.
    std::fflush(stdout);
    logger.logWrite(LogInfo, "%s", line);
}

}  // namespace

void ConsoleOutput::reportPv(int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                             double elapsedMicros, unsigned selDepth, int bound) {
    char line[LineBufferSize];
    // A single-line report is always given index 1, so it carries the depth prefix.
    formatConsoleLine(line, 1, depth, score, pv, pvLength, nodes, elapsedMicros, selDepth, bound);
    writeConsoleLine(line);
}

void ConsoleOutput::reportMultiPv(int index, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                                  double elapsedMicros, unsigned selDepth, int bound) {
    char line[LineBufferSize];
    formatConsoleLine(line, index, depth, score, pv, pvLength, nodes, elapsedMicros, selDepth, bound);
    writeConsoleLine(line);
}
