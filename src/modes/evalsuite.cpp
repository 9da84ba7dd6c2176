// The evaluation speed suite and the FEN syntax check suite.
#include "modes/evalsuite.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "board/fen.h"
#include "log/logger.h"
#include "search/engine.h"

namespace {

// Lines are read in pieces of at most 511 characters.
constexpr int SuiteLineSize = 512;
// Neither suite searches; the move time is only a harmless setting.
constexpr int SuiteMoveTime = 10000000;
// The evaluation window that always gives the full evaluation.
constexpr int FullWindow = MateScore;

// The move-time limit is set before the file is opened, so the limits change even when the open
// fails. That failure is logged, and the null result is returned.
std::FILE* openSuite(Engine& engine, const char* fileName) {
    SearchLimits limits = engine.limits();
    limits.searchMode = ModeMoveTime;
    limits.moveTime = SuiteMoveTime;
    engine.setLimits(limits);
    std::FILE* file = std::fopen(fileName, "r");
    if (file == nullptr) logger.logWrite(LogError, "file not found : %s", fileName);
    return file;
}

// Control characters (the line end among them) become blanks; so do bytes
// of 128 or more when `replaceHigh` is set. Returns whether a byte of 128 or
// more was seen.
bool blankControlCharacters(char* line, bool replaceHigh) {
    // When replaceHigh is false, high bytes stay in place, so checkFenLine can still reject the
    // line because of them.
    bool high = false;
    for (char* p = line; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 128) {
            high = true;
            if (replaceHigh) *p = ' ';
        } else if (c < 32) {
            *p = ' ';
        }
    }
    return high;
}

// States of the FEN syntax check.
enum class FenState { Placement, RankEnd, Separator, Side, Castling, EnPassant, HalfMove, FullMove, Rest };

// The index into this string gives colour and type: index % 6 yields 0 pawn through 5 king for
// both colours, so 'Q' at index 10 gives type 4.
constexpr char PieceLetters[] = "pnbrqkPNBRQK";
// Largest number of one piece letter on a legal board.
constexpr int MaxPawns = 8;
constexpr int MaxKings = 1;
constexpr int MaxOtherPieces = 9;
// Longest half-move or full-move number accepted, in digits.
constexpr int MaxCounterDigits = 30;

}  // namespace

// Walks the line once as a state machine. It reads the placement ranks from rankIndex 7 down to 0,
// then the side, castling, en passant and the two counters; Separator requires one blank before
// moving to the state in afterSeparator. For example, "8/8/8/8/8/8/8/8 w - - " with its trailing
// blank ends in HalfMove and is accepted.
int checkFenLine(const char* line) {
    FenState state = FenState::Placement;
    FenState afterSeparator = FenState::Side;
    int rankIndex = 7;
    int squares = 0;
    int counter = 0;
    int letterCount[12] = {};

    for (const char* p = line; *p; ++p) {
        const unsigned char raw = static_cast<unsigned char>(*p);
        // A byte of 128 or more rejects the line outright, whereas control characters count as
        // blanks.
        if (raw >= 128) return 0;
        const char c = raw < 32 ? ' ' : static_cast<char>(raw);
        const bool digit = c >= '0' && c <= '9';

        switch (state) {
        case FenState::Placement: {
            const char* letter = c != '\0' ? std::strchr(PieceLetters, c) : nullptr;
            if (letter != nullptr) {
                const int index = static_cast<int>(letter - PieceLetters);
                const int type = index % 6;  // 0 pawn .. 5 king
                const int count = ++letterCount[index];
                // Pawns may not stand on the first or last rank read: rankIndex 7 is read first, 0
                // last.
                if (type == 0 && (count > MaxPawns || rankIndex == 0 || rankIndex == 7)) return 0;
                if (type == 5 && count > MaxKings) return 0;
                if (type != 0 && type != 5 && count > MaxOtherPieces) return 0;
                // A letter after eight squares, or on a ninth rank (rankIndex below 0), is
                // rejected.
                if (squares >= 8 || rankIndex < 0) return 0;
                squares += 1;
            } else if (c >= '1' && c <= '8') {
                squares += c - '0';
                if (squares > 8) return 0;
            } else if (c == '/') {
                rankIndex -= 1;
                squares = 0;
                break;
            } else if (c == ' ') {
                state = FenState::Side;
                break;
            } else {
                return 0;
            }
            // A full rank: either another rank follows or the board ends.
            if (squares == 8) {
                if (rankIndex > 0) {
                    state = FenState::RankEnd;
                } else {
                    state = FenState::Separator;
                    afterSeparator = FenState::Side;
                }
            }
            break;
        }
        case FenState::RankEnd:
            if (c == '/') {
                rankIndex -= 1;
                squares = 0;
                state = FenState::Placement;
            } else if (c == ' ') {
                state = FenState::Side;
            } else {
                return 0;
            }
            break;
        case FenState::Separator:
            if (c != ' ') return 0;
            state = afterSeparator;
            break;
        case FenState::Side:
            if (c != 'w' && c != 'b') return 0;
            state = FenState::Separator;
            afterSeparator = FenState::Castling;
            break;
        case FenState::Castling:
            if (c == ' ') {
                state = FenState::EnPassant;
                counter = 0;
            } else if (c != 'K' && c != 'Q' && c != 'k' && c != 'q' && c != '-') {
                return 0;
            }
            break;
        case FenState::EnPassant:
            if (c == ' ') {
                state = FenState::HalfMove;
                counter = 0;
            } else if (c >= 'a' && c <= 'h') {
                // counter tracks the en passant square: 0 means nothing yet, 1 means after the
                // file letter and 2 after the rank digit. So "e3" passes, while "3e" and "e3e"
                // fail.
                if (counter != 0) return 0;
                counter = 1;
            } else if (c >= '1' && c <= '8') {
                if (counter != 1) return 0;
                counter = 2;
            } else if (c != ';' && c != '-') {
                return 0;
            }
            break;
        case FenState::HalfMove:
        case FenState::FullMove:
            if (c == ' ') {
                if (state == FenState::HalfMove) {
                    state = FenState::FullMove;
                    counter = 0;
                } else {
                    state = FenState::Rest;
                }
            } else if (digit) {
                // Digits are counted since the field began, so a counter longer than
                // MaxCounterDigits digits rejects the line.
                if (++counter > MaxCounterDigits) return 0;
            } else {
                state = FenState::Rest;  // anything is accepted from here on
            }
            break;
        case FenState::Rest: break;
        }
    }
    // A line that ends inside the placement, side, castling or en passant fields is rejected.
    return state == FenState::HalfMove || state == FenState::FullMove || state == FenState::Rest;
}

// This form writes to standard output; the three-argument form accepts any stream.
int runEvalSuite(Engine& engine, const char* fileName) { return runEvalSuite(engine, fileName, stdout); }

int runEvalSuite(Engine& engine, const char* fileName, std::FILE* out) {
    std::FILE* file = openSuite(engine, fileName);
    // A file that cannot be opened still returns 1 after openSuite has logged it.
    if (file == nullptr) return 1;

    const std::int64_t start = wallClockMicroseconds();
    unsigned counter = 0;
    char line[SuiteLineSize];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        // fgets keeps the line feed, so a length of 1 is an empty line. A line longer than 511
        // characters is read in several pieces, and each piece is handled as a line of its own.
        if (std::strlen(line) <= 1) continue;
        blankControlCharacters(line, true);
        engine.tt.clear();
        if (setPositionFromFen(engine, line)) {
            const int score = engine.evaluator.evaluateLazy(engine.board, -FullWindow, FullWindow);
            std::fprintf(out, "%s ; eval %d\n", line, score);
        }
        // Every nonempty piece is counted, including those whose FEN was rejected, so the speed
        // includes them.
        ++counter;
    }
    const std::int64_t end = wallClockMicroseconds();
    std::fclose(file);

    double elapsed = static_cast<double>(end - start);
    char timeText[ElapsedTextSize];
    formatElapsed(elapsed, timeText);
    // A run faster than the clock's resolution still gives a finite speed.
    if (elapsed < 1.0) elapsed = 1.0;
    // Example: 10,000 lines in 250,000 µs give 10000 / 0.25 = 40,000 eval/s.
    const double speed = counter / (elapsed * 0.000001);
    std::fprintf(out, "\nTime : %s\n", timeText);
    // Speeds of INT_MAX or more are clamped before the int conversion.
    std::fprintf(out, "Speed : %d eval/s\n", speed >= INT_MAX ? INT_MAX : static_cast<int>(speed));
    return 1;
}

int runCheckFenSuite(Engine& engine, const char* fileName) { return runCheckFenSuite(engine, fileName, stdout); }

int runCheckFenSuite(Engine& engine, const char* fileName, std::FILE* out) {
    std::FILE* file = openSuite(engine, fileName);
    if (file == nullptr) return 1;

    std::fprintf(out, "Check FEN suite : '%s'\n", fileName);
    unsigned valid = 0;
    unsigned total = 0;
    char line[SuiteLineSize];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strlen(line) <= 1) continue;
        blankControlCharacters(line, false);
        // Every nonempty piece adds to total; invalid ones are echoed with their control
        // characters already blanked.
        if (checkFenLine(line)) {
            ++valid;
        } else {
            std::fprintf(out, "Invalid FEN String : '%s'\n", line);
        }
        ++total;
    }
    std::fclose(file);
    std::fprintf(out, "Checked %u / %u valid FEN string\n", valid, total);
    return 1;
}
