// The perft reports (perft, divide, detailed perft) and the perft suite.
#include "modes/perftreport.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "board/fen.h"
#include "log/guiline.h"
#include "log/logger.h"
#include "search/engine.h"

namespace {

double nowMicroseconds() { return static_cast<double>(wallClockMicroseconds()); }

// Integer part of a rate, kept inside int.
int rate(double value) { return value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value); }

// Checks what every run needs; reports and returns false when it cannot run.
bool canRun(const PerftTester& tester, int depth) {
    if (depth < 1 || depth > MaxPerftDepth) {
        logger.logWrite(LogError, "perft depth %d out of range (1 to %d)", depth, MaxPerftDepth);
        sendToGui("Invalid depth %d (1 to %d)", depth, MaxPerftDepth);
        return false;
    }
    if (tester.board == nullptr) {
        logger.logWrite(LogError, "perft without a board");
        return false;
    }
    return true;
}

// Elapsed time of a run: the text of the whole milliseconds, and the
// microseconds used for the speed (16000 when nothing measurable passed).
struct RunTime {
    char text[ElapsedTextSize];
    double micros;
};

RunTime finishTiming(double start) {
    RunTime time;
    time.micros = nowMicroseconds() - start;
    formatElapsed(time.micros, time.text);
    if (time.micros == 0) time.micros = 16000;
    return time;
}

// The token at p (ended by a blank, ';', a control character or the end),
// copied into out (size bytes, cut when longer); returns the end of it.
const char* readToken(const char* p, char* out, std::size_t size) {
    std::size_t length = 0;
    while (*p && *p != ' ' && *p != ';' && static_cast<unsigned char>(*p) >= 32) {
        if (length + 1 < size) out[length++] = *p;
        ++p;
    }
    out[length] = '\0';
    return p;
}

// The expected count a suite line gives for `depth` (";D<depth> <count>"),
// written to expected; false when the line gives none. Reads the fields one
// by one without storing them, so any number and length of fields is safe.
bool expectedCount(const char* line, int depth, char* expected, std::size_t size) {
    const char* p = std::strchr(line, ';');
    if (p == nullptr) return false;
    char token[256];
    bool wanted = false;
    while (*p) {
        if (*p == ' ' || *p == ';' || static_cast<unsigned char>(*p) < 32) {
            ++p;
            continue;
        }
        p = readToken(p, token, sizeof token);
        if (wanted) {
            std::snprintf(expected, size, "%s", token);
            return true;
        }
        if ((token[0] == 'D' || token[0] == 'd') && token[1] != '\0') {
            char* end = nullptr;
            const long fieldDepth = std::strtol(token + 1, &end, 10);
            wanted = *end == '\0' && fieldDepth == depth;
        }
    }
    return false;
}

}  // namespace

int perft(PerftTester& tester, int depth) {
    if (!canRun(tester, depth) || !allocatePerftBuffers(tester, false)) return 0;
    tester.nodes = 0;
    const double start = nowMicroseconds();
    tester.nodes = countNodes(*tester.board, tester.plyLists, depth);
    const RunTime time = finishTiming(start);
    releasePerftBuffers(tester);
    sendToGui("Depth %d", depth);
    sendToGui("Nodes = %llu", static_cast<unsigned long long>(tester.nodes));
    sendToGui("Time = %s", time.text);
    sendToGui("Speed = %d", rate(static_cast<double>(tester.nodes) * 1000000.0 / time.micros));
    return 1;
}

int divide(PerftTester& tester, int depth) {
    if (!canRun(tester, depth) || !allocatePerftBuffers(tester, true)) return 0;
    const double start = nowMicroseconds();
    countDivide(tester, depth);
    const RunTime time = finishTiming(start);
    std::uint64_t total = 0;
    for (int i = 0; i < tester.rootMoveCount; ++i) {
        const DivideResult& result = tester.divideResults[i];
        sendToGui("%10s : %llu", result.text, static_cast<unsigned long long>(result.count));
        total += result.count;
    }
    releasePerftBuffers(tester);
    sendToGui("\n     total : %llu", static_cast<unsigned long long>(total));
    sendToGui("\nTime = %s", time.text);
    sendToGui("Speed = %d", rate(static_cast<double>(total) * 1000000.0 / time.micros));
    return 1;
}

int perftDetailed(PerftTester& tester, int depth) {
    if (!canRun(tester, depth) || !allocatePerftBuffers(tester, false)) return 0;
    tester.nodes = tester.captures = tester.enPassants = tester.promotions = 0;
    tester.castles = tester.checks = tester.mates = 0;
    const double start = nowMicroseconds();
    countNodesDetailed(tester, depth);
    const RunTime time = finishTiming(start);
    releasePerftBuffers(tester);
    sendToGui("Depth %d", depth);
    sendToGui("Nodes = %llu", static_cast<unsigned long long>(tester.nodes));
    sendToGui("Nodes captures = %llu", static_cast<unsigned long long>(tester.captures));
    sendToGui("Nodes e.p = %llu", static_cast<unsigned long long>(tester.enPassants));
    sendToGui("Nodes check = %llu", static_cast<unsigned long long>(tester.checks));
    sendToGui("Nodes mate = %llu", static_cast<unsigned long long>(tester.mates));
    sendToGui("Nodes promotion = %llu", static_cast<unsigned long long>(tester.promotions));
    sendToGui("Nodes castle = %llu", static_cast<unsigned long long>(tester.castles));
    sendToGui("Time = %s", time.text);
    sendToGui("Speed = %d", rate(static_cast<double>(tester.nodes) * 1000.0 / time.micros));
    return 1;
}

int runPerftSuite(PerftTester& tester, const char* fileName, int depth) {
    std::FILE* file = std::fopen(fileName, "r");
    if (file == nullptr) {
        logger.logWrite(LogError, "file not found : %s", fileName);
        return 0;
    }
    if (!canRun(tester, depth) || !allocatePerftBuffers(tester, false)) {
        std::fclose(file);
        return 0;
    }
    int passed = 0;
    int total = 0;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        const std::size_t length = std::strlen(line);
        // The rest of an overlong line is not a line of its own.
        if (length > 0 && line[length - 1] != '\n') {
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') {
            }
        }
        if (length <= 1) continue;
        if (tester.engine != nullptr) {
            tester.engine->tt.clear();
            setPositionFromFen(*tester.engine, line);
        } else {
            setBoardFromFen(*tester.board, line);
        }
        tester.nodes = countNodes(*tester.board, tester.plyLists, depth);
        char nodesText[32];
        std::snprintf(nodesText, sizeof nodesText, "%llu", static_cast<unsigned long long>(tester.nodes));
        char expected[256];
        if (expectedCount(line, depth, expected, sizeof expected) && std::strcmp(expected, nodesText) == 0)
            ++passed;
        ++total;
    }
    std::fclose(file);
    releasePerftBuffers(tester);
    std::printf("score = %d / %d\n", passed, total);
    return 1;
}
