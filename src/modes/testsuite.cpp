// The EPD test suite (does the engine find the best move, or avoid the bad
// one, within the time per position?) and the static-exchange speed test.
#include "modes/testsuite.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/identity.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "book/san.h"
#include "log/logger.h"
#include "search/engine.h"

namespace {

// Lines longer than EpdLineSize - 1 characters are cut by readLine, and the rest of each such line
// is skipped.
constexpr int EpdLineSize = 512;
constexpr int FenFieldSize = 256;   // at most 255 characters
constexpr int MovesFieldSize = 32;  // at most 31 characters
constexpr int NameFieldSize = 256;  // at most 255 characters
// Printed before each searched position to separate its report from the previous one.
constexpr char Separator[] = "-------------------------------------------------------------------------------";

double wallMicroseconds() { return static_cast<double>(wallClockMicroseconds()); }

// Reads one line (at most EpdLineSize - 1 bytes, the line break kept). The
// rest of a longer line is skipped so that it does not come back as a line
// of its own. Returns false at end of file.
bool readLine(std::FILE* file, char* line) {
    if (!std::fgets(line, EpdLineSize, file)) return false;
    const size_t length = std::strlen(line);
    // Only a full buffer without a line feed is a cut line. For example, a 600-character line
    // gives 511 characters here and its last 89 are discarded. A shorter last line without a line
    // feed is left alone.
    if (length == EpdLineSize - 1 && line[length - 1] != '\n') {
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
        }
    }
    return true;
}

// Copies [begin, end) into a field of `size` bytes, cut to fit.
void copyField(char* field, int size, const char* begin, const char* end) {
    // An end before the begin gives an empty field rather than a negative length.
    size_t length = end > begin ? static_cast<size_t>(end - begin) : 0;
    // For example, a 300-character FEN copied into 256 bytes keeps its first 255 characters.
    if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
    std::memcpy(field, begin, length);
    field[length] = '\0';
}

// The fields of one EPD line: "<fen> bm|am <moves>; id \"<name>\"".
struct EpdLine {
    char fen[FenFieldSize];
    char moves[MovesFieldSize];
    char name[NameFieldSize];
    bool avoid;  // am rather than bm
};

// Splits a line; false when it has no bm or am operation.
bool parseEpdLine(const char* line, EpdLine& epd) {
    const char* op = line;
    while (*op && !((op[0] == 'a' || op[0] == 'b') && op[1] == 'm')) ++op;
    // A line with no operation is skipped by runTestSuite, but it has already been counted in
    // `lines`.
    if (!*op) return false;
    epd.avoid = op[0] == 'a';
    // The FEN is everything before the opcode, including the blank that precedes it.
    copyField(epd.fen, FenFieldSize, line, op);

    const char* movesBegin = op + 2;
    // Only one blank after "bm" or "am" is skipped.
    if (*movesBegin == ' ') ++movesBegin;
    const char* semicolon = std::strchr(movesBegin, ';');
    // Without a ';', the moves run to the end of the line, excluding CR and LF.
    const char* movesEnd = semicolon ? semicolon : movesBegin + std::strcspn(movesBegin, "\r\n");
    copyField(epd.moves, MovesFieldSize, movesBegin, movesEnd);
    // Castling written with zeros ("0-0") becomes "O-O", so it can match the SAN text.
    for (char* c = epd.moves; *c; ++c)
        if (*c == '0') *c = 'O';

    epd.name[0] = '\0';
    if (semicolon && std::strlen(semicolon) > 6) {
        // The name starts 6 characters after the ';', which skips the characters of "; id \"". The
        // length test keeps nameBegin inside the string.
        const char* nameBegin = semicolon + 6;
        const char* quote = std::strchr(nameBegin, '"');
        // The name ends at the closing quote, or at the line end when there is none.
        const char* nameEnd = quote ? quote : nameBegin + std::strcspn(nameBegin, "\r\n");
        copyField(epd.name, NameFieldSize, nameBegin, nameEnd);
    }
    return true;
}

}  // namespace

void epdMoveText(Board& board, Move move, char* text) {
    moveToSan(board, move, text);
    // strcspn gives the index of the first '+' or '#', so "Qxf7+" becomes "Qxf7". When neither
    // sign is present, the index is the terminator and the text is unchanged.
    text[std::strcspn(text, "+#")] = '\0';
}

int runTestSuite(Engine& engine, const char* fileName) {
    std::FILE* file = std::fopen(fileName, "r");
    if (!file) {
        logger.logWrite(LogError, "file not found : %s", fileName);
        return 0;
    }
    // 1. Header and counters; the root search reports every aspiration fail.
    engine.setTestSuiteRunning(1);
    std::printf("Vexlor version %s\n\n", EngineVersion);
    std::printf("Test suite : %s\n\n", fileName);
    const double start = wallMicroseconds();
    int lines = 0;
    int correct = 0;
    unsigned long long totalNodes = 0;
    // Starts high so that the first completed depth replaces it.
    unsigned depthMin = 1024;
    unsigned depthMax = 0;
    unsigned depthSum = 0;
    // Whole lines are kept with their line breaks, which is why they are printed back with a plain
    // "%s".
    std::vector<std::string> badLines;

    char line[EpdLineSize];
    EpdLine epd;
    MoveList scratch;
    // 2. One position per line.
    while (readLine(file, line)) {
        // A line holding only a line break is neither counted nor searched.
        if (std::strlen(line) <= 1) continue;
        ++lines;
        if (!parseEpdLine(line, epd)) continue;

        std::printf("%s\n", Separator);
        std::printf(epd.avoid ? "%s am %s; id %s;\n\n" : "%s bm %s; id %s;\n\n", epd.fen, epd.moves, epd.name);

        // Cleared for each position, so that no search reuses results from an earlier one.
        engine.tt.clear();
        if (!setPositionFromFen(engine, epd.fen)) {
            std::printf("ERROR : bad FEN !\n");
            badLines.emplace_back(line);
            continue;
        }
        scratch.count = generateMoves(engine.board, scratch.moves, isInCheck(engine.board));
        // A position with no moves (mate or stalemate) is listed as bad and is not searched.
        if (scratch.count == 0) {
            badLines.emplace_back(line);
            continue;
        }

        // The move is read from the game record after the search. It must be written as SAN from
        // the position before it, so that position is kept here.
        Board searched = engine.board;
        engine.think(0);
        if (engine.gameRecordCount == 0) {
            std::printf("no result !");
            badLines.emplace_back(line);
            continue;
        }
        totalNodes += engine.nodes;
        // The last game-record entry is the move the search chose.
        const Move move = engine.gameRecord[engine.gameRecordCount - 1].move;

        char shortText[SanTextSize];
        char longText[MoveTextSize];
        epdMoveText(searched, move, shortText);
        moveToLongText(move, longText);
        // Both texts are looked for as substrings of the moves field, so either SAN or long
        // notation in the file matches.
        const bool found = std::strstr(epd.moves, shortText) || std::strstr(epd.moves, longText);
        // A bm position needs the move found, and an am position needs it absent. For example, "am
        // Nf3" with the engine playing e4 gives found false and avoid true, which is counted as
        // ok.
        if (found != epd.avoid) {
            std::printf("result => '%s' : ok\n", shortText);
            ++correct;
        } else {
            std::printf("result => '%s' : bad\n", shortText);
            badLines.emplace_back(line);
        }

        // Depths are gathered only from positions that produced a move.
        const unsigned depth = static_cast<unsigned>(engine.completedDepth);
        depthSum += depth;
        if (depth < depthMin) depthMin = depth;
        if (depth > depthMax) depthMax = depth;
    }

    // 3. Summary.
    if (lines > 0) {
        double elapsed = wallMicroseconds() - start;
        // A floor of 1 microsecond keeps the speed division away from zero.
        if (elapsed < 1.0) elapsed = 1.0;
        char elapsedText[ElapsedTextSize];
        formatElapsed(elapsed, elapsedText);
        std::printf("\nTime : %s\n", elapsedText);
        const float speed = static_cast<float>(static_cast<double>(totalNodes) * 1000000.0 / elapsed);
        std::printf("\nTotal nodes = %llu, Speed %d\n", totalNodes, static_cast<int>(speed));
        std::printf("\nDepth min = %u, max = %u, average = %u\n", depthMin, depthMax,
                    depthSum / static_cast<unsigned>(lines));
        std::printf("\nScore = %d / %d\n", correct, lines);
        std::printf("\nBad results : \n");
        for (const std::string& bad : badLines) std::printf("%s", bad.c_str());
    }

    // 4. Close the file and leave the test-suite mode.
    std::fclose(file);
    engine.setTestSuiteRunning(0);
    return 1;
}

int runSeeTest(Engine& engine, const char* fileName) {
    std::FILE* file = std::fopen(fileName, "r");
    if (!file) {
        logger.logWrite(LogError, "file not found : %s", fileName);
        return 0;
    }
    MoveList scratch;
    const double start = wallMicroseconds();
    int positions = 0;
    int exchanges = 0;
    volatile int sink = 0;  // keeps the evaluations from being optimised away

    char line[EpdLineSize];
    char fen[FenFieldSize];
    while (readLine(file, line)) {
        if (std::strlen(line) <= 1) continue;
        // Everything before the first "bm" is taken as the FEN. Lines without "bm" are skipped.
        const char* op = std::strstr(line, "bm");
        if (!op) continue;
        copyField(fen, FenFieldSize, line, op);
        engine.tt.clear();
        if (!setPositionFromFen(engine, fen)) continue;
        const int count = generateLegalMoves(engine.board, scratch.moves, isInCheck(engine.board));
        // Summing into the volatile sink keeps every staticExchange call from being dropped.
        for (int i = 0; i < count; ++i) sink = sink + staticExchange(engine.board, scratch.moves[i].move);
        ++positions;
        exchanges += count;
    }

    double elapsed = wallMicroseconds() - start;
    std::fclose(file);
    char elapsedText[ElapsedTextSize];
    formatElapsed(elapsed, elapsedText);
    // The time text is formatted from the measured value before this floor, so it can show zero
    // while the speed still divides by at least 1 microsecond.
    if (elapsed < 1.0) elapsed = 1.0;
    std::printf("Count positions = %d\n", positions);
    std::printf("Count SEE = %d\n", exchanges);
    std::printf("Time = %s\n", elapsedText);
    // Exchanges per second. For example, 500000 exchanges in 2000000 microseconds give 250000
    // SEE/s.
    std::printf("Speed : %d SEE/s\n", static_cast<int>(exchanges / (elapsed * 0.000001)));
    return 1;
}
